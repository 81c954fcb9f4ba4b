/*
 * Gives the game its remotely set values: it hands the service defaults taken from the game data,
 * starts a fetch, activates the result and reports success through one callback. The service sits
 * in a single slot and is created from the settings on first use unless SetService has filled the
 * slot. The getters ask the service at each call, so they return stored or default values before
 * the fetch ends and the new ones after activation.
 */
#include "game/services/SDK_Remote.h"

#include <map>
#include <vector>

#include "engine/core/TimeText.h"
#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "game/services/EventLog.h"

namespace {
constexpr const char* kTag = "SDK_Remote";

// A function-local static is built on first use, so the slot does not depend on the initialization
// order of other globals.
std::unique_ptr<IRemoteConfigService>& Slot() {
    static std::unique_ptr<IRemoteConfigService> service;
    return service;
}

// Registers the shutdown handler once per run. The handler clears `armed` again, so a later start
// in the same process can register anew.
void ArmReset() {
    static bool armed = false;
    if (armed) return;
    armed = true;
    eng::Lifetime::AtShutdown([] {
        Slot().reset();
        SDK_Remote::m_OnDataLoaded = nullptr;
        armed = false;
    });
}
}  // namespace

void SDK_Remote::SetService(std::unique_ptr<IRemoteConfigService> service) {
    // The previous service is destroyed here, so references obtained from Service() earlier become
    // invalid.
    Slot() = std::move(service);
    ArmReset();
}

IRemoteConfigService& SDK_Remote::Service() {
    if (!Slot()) {
        Slot() = std::make_unique<HttpRemoteConfig>(Settings::Get("remote_config_url"));
        ArmReset();
    }
    return *Slot();
}

// Writes the comma-separated form that HttpRemoteConfig::Check accepts: {5, 3, 2} becomes "5,3,2",
// and an empty list gives an empty text.
std::string SDK_Remote::JoinWeights(const std::vector<int>& weights) {
    std::string text;
    for (size_t i = 0; i < weights.size(); ++i) {
        if (i > 0) text += ',';
        text += std::to_string(weights[i]);
    }
    return text;
}

void SDK_Remote::InitializeRemote(std::function<void(bool)> onDataLoaded) {
    // Stored before the fetch starts, because a fetch that ends at once, as with no address, may
    // report back before this function returns.
    m_OnDataLoaded = std::move(onDataLoaded);
    ArmReset();
    const GlobalDataManager& data = GlobalDataManager::Instance();
    std::map<std::string, RemoteValue> defaults;
    // Narrowed to float and widened again, so the default is exactly the value GetGenerationSpeed
    // returns after its own cast to float.
    defaults[generation_speed] = RemoteValue{static_cast<double>(static_cast<float>(data.wmCD))};
    defaults[fruit_probability] = RemoteValue{JoinWeights(data.EvaluateRand)};
    // Must precede the fetch: if it fails, the getters need the defaults for keys without an
    // active value.
    Service().SetDefaults(defaults);
    FetchDataAsync();
}

eng::Task<FetchOutcome> SDK_Remote::FetchDataAsync() {
    eng::Log::Info(kTag, "Fetching data...");
    // An expiration of zero bypasses the cache, so each call asks for fresh values.
    eng::Task<FetchOutcome> task = Service().FetchAsync(std::chrono::seconds(0));
    task.Then([](const FetchOutcome& outcome) { FetchComplete(outcome); });
    return task;
}

// The task's outcome is only logged; what happens next depends on the status in Info, which also
// tells throttling and a missing address apart.
void SDK_Remote::FetchComplete(const FetchOutcome& fetchTask) {
    if (fetchTask.IsCanceled) eng::Log::Info(kTag, "Fetch canceled.");
    else if (fetchTask.IsFaulted) eng::Log::Info(kTag, "Fetch encountered an error.");
    else eng::Log::Info(kTag, "Fetch completed successfully!");

    IRemoteConfigService& service = Service();
    const RemoteConfigInfo info = service.Info();
    switch (info.lastFetchStatus) {
        case LastFetchStatus::Success:
            // What was fetched becomes active; fetching a second time would only ask again.
            service.ActivateFetched();
            eng::Log::Info(kTag, eng::StrFormat("Remote data loaded and ready (last fetch time {0}).", eng::FormatTime(info.fetchTime, eng::TimeForm::IsoMillis)));
            break;
        case LastFetchStatus::Failure:
            switch (info.lastFetchFailureReason) {
                case FetchFailureReason::Throttled:
                    eng::Log::Info(kTag, "Fetch throttled until " + eng::FormatTime(info.throttledEndTime, eng::TimeForm::IsoMillis));
                    break;
                case FetchFailureReason::Error: eng::Log::Info(kTag, "Fetch failed for unknown reason"); break;
                case FetchFailureReason::NoAddress:
                    eng::Log::Info(kTag, "No remote-configuration address is set: the defaults stand.");
                    break;
                case FetchFailureReason::None: break;
            }
            break;
        case LastFetchStatus::Pending: eng::Log::Info(kTag, "Latest Fetch call still pending."); break;
    }
    // Gets true after a successful fetch even if no value changed. It stays set, so it runs again
    // after a later FetchDataAsync completes.
    if (m_OnDataLoaded) m_OnDataLoaded(info.lastFetchStatus == LastFetchStatus::Success);
}

// Falls back when the key has no value or its text does not read as a number. The range is not
// checked here, since Check has done that for active values.
float SDK_Remote::GetGenerationSpeed() {
    const std::optional<RemoteValue> value = Service().GetValue(generation_speed);
    if (!value) {
        eng::Log::Error(kTag, "GetConfigInsertCD:ex no value for generation_speed");
        return kFallbackGenerationSpeed;
    }
    const std::variant<double, std::string> number = value->AsDouble();
    if (const std::string* error = std::get_if<std::string>(&number)) {
        eng::Log::Error(kTag, "GetConfigInsertCD:ex" + *error);
        return kFallbackGenerationSpeed;
    }
    const float speed = static_cast<float>(std::get<double>(number));
    eng::Log::Info(kTag, eng::StrFormat("GetConfigInsertCD:{0}", speed));
    return speed;
}

std::string SDK_Remote::GetFruitProbability() {
    const std::optional<RemoteValue> value = Service().GetValue(fruit_probability);
    if (!value) {
        eng::Log::Error(kTag, "GetConfigInsertCD:ex no value for fruit_probability");
        // An empty text tells the caller there are no weights; unlike the speed, there is no
        // fallback constant.
        return {};
    }
    std::string text = value->AsString();
    eng::Log::Info(kTag, "GetConfigInsertCD:" + text);
    return text;
}
