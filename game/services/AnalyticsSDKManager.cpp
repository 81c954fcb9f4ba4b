/*
 * Delivers game events to an analytics service and a social SDK, each of which becomes ready in
 * its own time. OnInit obtains both services and starts their initialisation; their completion
 * handlers set the two ready flags. SendEvent passes an event on through _Send, or queues it while
 * analytics is not ready, noting whether the social SDK already took it. A successful dependency
 * check then flushes the queue through the same _Send, so neither service receives a held event
 * twice. The queue is shared state, accessed under _cacheLock.
 */
#include "game/services/AnalyticsSDKManager.h"

#include <charconv>
#include <cstdlib>
#include <system_error>
#include <type_traits>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/routine/Dispatcher.h"
#include "game/services/RecordingServices.h"
#include "game/services/SDK_Remote.h"

namespace {
constexpr const char* kTag = "AnalyticsSDKManager";

// A function-local static is built on first use, so a factory can be set even while other static
// objects are still being constructed.
std::function<AnalyticsSDKManager::Services()>& Factory() {
    static std::function<AnalyticsSDKManager::Services()> factory;
    return factory;
}

// Text for log lines only; the values a service receives come from ConvertParameters. Bool needs
// its own branch because std::to_string would print true as "1".
std::string ValueText(const AnalyticsValue& value) {
    return std::visit(
        [](const auto& v) -> std::string {
            using V = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<V, std::string>) return v;
            else if constexpr (std::is_same_v<V, bool>) return v ? "true" : "false";
            else if constexpr (std::is_same_v<V, std::monostate>) return "(none)";
            else if constexpr (std::is_same_v<V, float> || std::is_same_v<V, double>) {
                char text[40];
                // The shortest form that reads back exactly: 0.1f gives "0.1", not its long double
                // expansion. to_chars writes no terminating zero, so the string is built from the
                // range up to `end`.
                const auto [end, ec] = std::to_chars(text, text + sizeof text, v);  // a point in every locale
                return ec == std::errc() ? std::string(text, end) : std::string("?");
            } else return std::to_string(v);
        },
        value);
}
}  // namespace

// OnInit alone reads the factory, so it must be set before the manager initialises; a later call
// leaves the services already in use unchanged. The shutdown hook is registered once per run, and
// clearing `armed` in it lets the next run register again.
void AnalyticsSDKManager::SetServiceFactory(std::function<Services()> factory) {
    static bool armed = false;
    Factory() = std::move(factory);
    if (!armed) {
        armed = true;
        eng::Lifetime::AtShutdown([] {
            Factory() = nullptr;
            armed = false;
        });
    }
}

void AnalyticsSDKManager::OnInit() {
    Singleton<AnalyticsSDKManager>::OnInit();
    Services services;
    if (Factory()) {
        services = Factory()();
    } else {
        // Both default services share one recorder, so analytics and social events land in the
        // same place.
        std::shared_ptr<IEventRecorder> recorder = MakeEventRecorderFromSettings();
        services.analytics = std::make_unique<RecordingAnalyticsService>(recorder);
        services.social = std::make_unique<RecordingSocialSdk>(recorder);
    }
    // Ownership moves to the members before either initialisation starts, because the completion
    // handlers reach the services through the manager. A factory may leave either one null, and
    // that service is then skipped.
    _analytics = std::move(services.analytics);
    _social = std::move(services.social);

    if (_analytics) {
        // The answer may come on any thread; it is handled on the main one.
        _analytics->CheckAndFixDependenciesAsync([](bool available, std::string status) {
            eng::MainThreadDispatcher::Enqueue([available, status = std::move(status)] {
                // The manager may be gone by the time the queued answer runs, so it is looked up
                // then instead of being captured as `this`.
                if (AnalyticsSDKManager* self = InstanceNotAutoCreate()) self->_OnDependencies(available, status);
            });
        });
    }
    if (_social) {
        // The social SDK reports its completion on the main thread.
        _social->Init([] {
            AnalyticsSDKManager* self = InstanceNotAutoCreate();
            // The last condition makes a repeated completion harmless: ActivateApp runs once per
            // manager.
            if (!self || !self->_social || !self->_social->IsInitialized() || self->_isSocialInited) return;
            self->_isSocialInited = true;
            eng::Log::Info(kTag, "social SDK initialised");
            self->_social->ActivateApp();
        });
    }
}

// On failure the ready flag stays false, so ordinary events go on being held, up to the limit, and
// still reach the social SDK if it is ready.
void AnalyticsSDKManager::_OnDependencies(bool available, const std::string& status) {
    if (!available) {
        eng::Log::Error(kTag, eng::StrFormat("Could not resolve all analytics SDK dependencies: {0}", status));
        return;
    }
    _isAnalyticsInited = true;
    eng::MainThreadDispatcher::Enqueue([] { SDK_Remote::InitializeRemote(nullptr); });
    // Logged ahead of the flush, so the service gets this event before any held one.
    _analytics->LogEvent("SDK", "AnalyticsInit", "Success");
    CallInitializedMethods();
    eng::Log::Info(kTag, "analytics SDK initialised");
}

std::vector<AnalyticsParameter> AnalyticsSDKManager::ConvertParameters(const AnalyticsParams& dict) {
    std::vector<AnalyticsParameter> out;
    out.reserve(dict.size());
    for (const auto& [name, value] : dict) {
        std::visit(
            [&, &name = name, &value = value](const auto& v) {
                using V = std::decay_t<decltype(v)>;
                // The service takes integers, doubles and strings, so a bool travels as the text
                // "true" or "false". An unsupported value is sent as "error" instead of being left
                // out, which keeps one output parameter per entry.
                if constexpr (std::is_same_v<V, int> || std::is_same_v<V, std::int64_t>)
                    out.push_back(AnalyticsParameter::Integer(name, v));
                else if constexpr (std::is_same_v<V, std::string>) out.push_back(AnalyticsParameter::String(name, v));
                else if constexpr (std::is_same_v<V, float>) out.push_back(AnalyticsParameter::Double(name, FloatAsDouble(v)));
                else if constexpr (std::is_same_v<V, double>) out.push_back(AnalyticsParameter::Double(name, v));
                else if constexpr (std::is_same_v<V, bool>) out.push_back(AnalyticsParameter::String(name, v ? "true" : "false"));
                else {
                    eng::Log::Error(kTag, eng::StrFormat("{0}不支持的参数类型{1}", name, ValueText(value)));
                    out.push_back(AnalyticsParameter::String(name, "error"));
                }
            },
            value);
    }
    return out;
}

// A social standard event goes to the social SDK alone and is never queued. Any other event goes
// to both, with only its analytics half waiting for readiness.
void AnalyticsSDKManager::SendEvent(const std::string& eventName, const AnalyticsParams* dict, bool is_social_standard) {
    if (eventName.empty()) {
        eng::Log::Error(kTag, "SendEvent error");
        return;
    }
    const AnalyticsParams copy = dict ? *dict : AnalyticsParams{};
    bool held = false;
    bool reachedSocial = false;
    if (!is_social_standard && !_isAnalyticsInited) {
        std::lock_guard lock(_cacheLock);
        // Removing one before adding one keeps the queue at the limit: when full, the oldest event
        // leaves and the new one takes its place. The flag limits the log to the first drop.
        if (eventCache.size() >= kMaxHeldEvents) {
            eventCache.erase(eventCache.begin());
            if (!_reportedDrop)
                eng::Log::Error(kTag, eng::StrFormat("the analytics service is still not ready: beyond {0} held events the "
                                                     "oldest are dropped", kMaxHeldEvents));
            _reportedDrop = true;
        }
        eventCache.push_back({eventName, copy, false});
        held = true;
        // The lock stays held through this call, so back() below is still the event just queued
        // when its social result is stored.
        _Send(eventName, copy, false, true, &reachedSocial);
        eventCache.back().m_sentToSocial = reachedSocial;
    } else {
        _Send(eventName, copy, !is_social_standard, true, &reachedSocial);
    }
    // When the social SDK took the event, _Send has already logged a success, so this line covers
    // only events that reached nobody yet.
    if (held && !reachedSocial) eng::Log::Info(kTag, eng::StrFormat("SendEvent held until the analytics service is ready: {0}", eventName));
}

// Does not check analytics readiness; callers decide that through `toAnalytics`. `reachedSocial`
// is only ever set to true, so the caller must start it at false.
void AnalyticsSDKManager::_Send(const std::string& eventName, const AnalyticsParams& dict, bool toAnalytics, bool toSocial,
                                bool* reachedSocial) {
    bool handed = false;
    if (toAnalytics && _analytics) {
        if (!dict.empty()) {
            const std::vector<AnalyticsParameter> parameters = ConvertParameters(dict);
            for (const auto& [name, value] : dict)
                eng::Log::Info(kTag, eng::StrFormat("事件名: {0}, 参数: {1}, {2}", eventName, name, ValueText(value)));
            _analytics->LogEvent(eventName, parameters);
        } else {
            _analytics->LogEvent(eventName);
        }
        handed = true;
    }
    if (toSocial && _isSocialInited && _social) {
        _social->LogAppEvent(eventName, dict.empty() ? nullptr : &dict);
        handed = true;
        if (reachedSocial) *reachedSocial = true;
    }
    // Said once the event has left our hands, not before.
    if (handed) eng::Log::Info(kTag, eng::StrFormat("SendEvent succeeful! ID: {0}", eventName));
}

void AnalyticsSDKManager::CallInitializedMethods() {
    // Held for the whole flush, so HeldCount waits and then sees the emptied queue, not a
    // half-sent one.
    std::lock_guard lock(_cacheLock);
    std::vector<AnalyticsEvent> held;
    held.swap(eventCache);
    for (const AnalyticsEvent& e : held) {
        // Each service gets a held event once: the social SDK only if it did not have it already.
        bool reachedSocial = false;
        // An event the social SDK took while analytics was still starting has m_sentToSocial true,
        // so `toSocial` is false and only analytics gets it now.
        _Send(e.m_eventName, e.m_eventDict, true, !e.m_sentToSocial, &reachedSocial);
    }
}

std::size_t AnalyticsSDKManager::HeldCount() const {
    std::lock_guard lock(_cacheLock);
    return eventCache.size();
}
