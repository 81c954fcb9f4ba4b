/*
 * Turns analytics and social events into JSON lines and sends each one to the recorder and to the
 * mirror. Both services build their line the same way: a common head with an empty parameter
 * array, then one typed entry per parameter, then a single exit through Emit. They differ in the
 * destination they write and in their type names, such as "integer" on one side and "int" or
 * "long" on the other. The factory at the end reads the settings and picks the recorder that the
 * services are constructed with.
 */
#include "game/services/RecordingServices.h"

#include <chrono>
#include <cstdlib>

#include "engine/core/TimeText.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "game/core/Settings.h"

namespace {
constexpr const char* kTag = "Analytics";
// 1u << 20 is 1048576 bytes, or 1 MiB.
constexpr std::size_t kDefaultMaxBytes = 1u << 20;
constexpr std::size_t kDefaultBatch = 20;

// "parameters" starts as an explicit empty array, so an event without parameters still writes []
// and the callers can push_back into it.
EventLine Line(const char* destination, const std::string& name) {
    return {{"time", eng::FormatTime(std::chrono::system_clock::now(), eng::TimeForm::IsoMillis)},
            {"destination", destination},
            {"name", name},
            {"parameters", EventLine::array()}};
}

// The mirror gets the line even when the recorder is null, so `--events` does not depend on the
// chosen provider.
void Emit(IEventRecorder* recorder, const EventLine& line) {
    if (recorder) recorder->Record(line);
    EventMirror::Write(line);
}

EventLine Typed(const std::string& name, const char* type, EventLine value) {
    return {{"name", name}, {"type", type}, {"value", std::move(value)}};
}

// Reads a positive whole number and falls back otherwise. An unset key falls back silently, a
// malformed one with a warning. The end pointer must reach the terminator: "20" gives 20, while
// "20x", "0" and "-5" give the fallback.
std::size_t SettingSize(const char* key, std::size_t fallback) {
    const std::string text = Settings::Get(key);
    if (text.empty()) return fallback;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (end == text.c_str() || *end != '\0' || v <= 0) {
        eng::Log::Warning(kTag, eng::StrFormat("the setting {0} = '{1}' is not a positive number; {2} is used", key, text, fallback));
        return fallback;
    }
    return static_cast<std::size_t>(v);
}
}  // namespace

void RecordingAnalyticsService::CheckAndFixDependenciesAsync(std::function<void(bool, std::string)> done) {
    if (done) done(true, "Available");
}

void RecordingAnalyticsService::LogEvent(const std::string& name) { Emit(m_Recorder.get(), Line("analytics", name)); }

void RecordingAnalyticsService::LogEvent(const std::string& name, const std::vector<AnalyticsParameter>& parameters) {
    EventLine line = Line("analytics", name);
    for (const AnalyticsParameter& p : parameters) {
        // The kind selects which field of the parameter is read; the other fields are ignored.
        switch (p.kind) {
            case AnalyticsParameter::Kind::Integer: line["parameters"].push_back(Typed(p.name, "integer", p.integer)); break;
            case AnalyticsParameter::Kind::Double: line["parameters"].push_back(Typed(p.name, "double", p.number)); break;
            case AnalyticsParameter::Kind::String: line["parameters"].push_back(Typed(p.name, "string", p.text)); break;
        }
    }
    Emit(m_Recorder.get(), line);
}

void RecordingAnalyticsService::LogEvent(const std::string& name, const std::string& parameterName, const std::string& value) {
    EventLine line = Line("analytics", name);
    line["parameters"].push_back(Typed(parameterName, "string", value));
    Emit(m_Recorder.get(), line);
}

void RecordingSocialSdk::Init(std::function<void()> onInitComplete) {
    // Set before the callback runs, so code inside it already sees IsInitialized() as true.
    m_Inited = true;
    if (onInitComplete) onInitComplete();
}

// A null `parameters` is allowed and leaves the array empty.
void RecordingSocialSdk::LogAppEvent(const std::string& name, const AnalyticsParams* parameters) {
    EventLine line = Line("social", name);
    if (parameters) {
        for (const auto& [key, value] : *parameters) {
            // The visitor picks the type name at compile time from the alternative the variant
            // holds. `&key = key` is an init-capture because C++17 does not let a lambda capture a
            // structured binding directly.
            std::visit(
                [&, &key = key](const auto& v) {
                    using V = std::decay_t<decltype(v)>;
                    if constexpr (std::is_same_v<V, int>) line["parameters"].push_back(Typed(key, "int", v));
                    else if constexpr (std::is_same_v<V, std::int64_t>) line["parameters"].push_back(Typed(key, "long", v));
                    else if constexpr (std::is_same_v<V, float>) line["parameters"].push_back(Typed(key, "float", FloatAsDouble(v)));
                    else if constexpr (std::is_same_v<V, double>) line["parameters"].push_back(Typed(key, "double", v));
                    else if constexpr (std::is_same_v<V, bool>) line["parameters"].push_back(Typed(key, "bool", v));
                    else if constexpr (std::is_same_v<V, std::string>) line["parameters"].push_back(Typed(key, "string", v));
                    else line["parameters"].push_back(Typed(key, "unknown", nullptr));
                },
                value);
        }
    }
    Emit(m_Recorder.get(), line);
}

// Each path returns a recorder object, so callers get a NullEventRecorder instead of a null
// pointer when nothing is to be recorded.
std::shared_ptr<IEventRecorder> MakeEventRecorderFromSettings() {
    std::string provider = Settings::Get("analytics_provider");
    if (provider.empty()) provider = "local";
    // One setting serves both providers: the size at which the local file rotates, or the cap of
    // the outbox.
    const std::size_t maxBytes = SettingSize("analytics_max_bytes", kDefaultMaxBytes);
    if (provider == "local") {
        eng::DataDir::Ensure();
        return std::make_shared<LocalEventFile>(eng::DataDir::Path() / "events.jsonl", maxBytes);
    }
    if (provider == "http") {
        const std::string url = Settings::Get("analytics_url");
        if (url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
            eng::Log::Error(kTag, eng::StrFormat("analytics_provider is \"http\" but analytics_url '{0}' is not an "
                                                 "http(s) address: nothing is recorded", url));
            return std::make_shared<NullEventRecorder>();
        }
        eng::DataDir::Ensure();
        return std::make_shared<HttpEventBatches>(url, eng::DataDir::Path() / "events-outbox.jsonl",
                                                  SettingSize("analytics_batch_size", kDefaultBatch), maxBytes);
    }
    // "off" is a valid choice and stays silent; other unknown names are logged before they end in
    // the same recorder.
    if (provider != "off")
        eng::Log::Error(kTag, eng::StrFormat("unknown analytics_provider '{0}' (local, http or off): nothing is recorded", provider));
    return std::make_shared<NullEventRecorder>();
}
