/*
 * Fetches a JSON object of settings over HTTP, checks each value, and serves the accepted ones by
 * key. Values move through three maps: defaults set by the caller, fetched ones waiting for
 * activation, and active ones, which GetValue reads first. A fetch changes nothing a reader sees
 * until ActivateFetched moves its result into the active map and stores it in the prefs. The next
 * construction loads that stored copy through the same check. The maps and the fetch status live
 * in a shared State, which the HTTP callback holds weakly.
 */
#include "game/services/RemoteConfig.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <utility>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/HttpClient.h"
#include "game/data/PlayerPrefs.h"

namespace {
constexpr const char* kTag = "RemoteConfig";

// to_chars writes the shortest text that reads back as the same double, independent of the locale:
// 0.05 becomes "0.05". Forty characters are enough for that form.
std::string NumberText(double v) {
    char text[40];
    const auto [end, ec] = std::to_chars(text, text + sizeof text, v);
    return ec == std::errc() ? std::string(text, end) : std::string();
}

// The whole text must be consumed: "1.5" gives 1.5, but "1.5s", " 1.5" and an empty text give
// nothing. from_chars also accepts "inf" and "nan", so callers that need a finite number must test
// for it.
std::optional<double> ParseNumber(const std::string& text) {
    double v = 0;
    const char* first = text.data();
    const char* last = first + text.size();
    const auto [end, ec] = std::from_chars(first, last, v);
    if (ec != std::errc() || end != last) return std::nullopt;
    return v;
}

// Numbers stay JSON numbers and texts stay strings, so a stored value meets Check in the form it
// was accepted in.
nlohmann::json ToJson(const RemoteValue& v) {
    if (const double* d = std::get_if<double>(&v.value)) return *d;
    return std::get<std::string>(v.value);
}
}  // namespace

std::variant<double, std::string> RemoteValue::AsDouble() const {
    if (const double* d = std::get_if<double>(&value)) return *d;
    const std::string& text = std::get<std::string>(value);
    if (std::optional<double> v = ParseNumber(text)) return *v;
    return std::string("the value '" + text + "' is not a number");
}

std::string RemoteValue::AsString() const {
    if (const double* d = std::get_if<double>(&value)) return NumberText(*d);
    return std::get<std::string>(value);
}

// Held by shared_ptr so that a pending request can tell through a weak_ptr whether the service
// still exists. `hasFetched` marks a result waiting for activation; an empty `fetched` map could
// not show that, since an accepted answer may hold no values.
struct HttpRemoteConfig::State {
    std::string url;
    std::map<std::string, RemoteValue> defaults;
    std::map<std::string, RemoteValue> active;
    std::map<std::string, RemoteValue> fetched;
    bool hasFetched = false;
    bool inFlight = false;
    RemoteConfigInfo info;

    void LoadStored() {
        if (!PlayerPrefs::HasKey(kStoreKey)) return;
        const std::string text = PlayerPrefs::GetString(kStoreKey);
        // With exceptions switched off, broken JSON gives a discarded value, which fails the
        // is_object test below instead of throwing.
        const nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
        if (!j.is_object()) {
            eng::Log::Warning(kTag, "the stored remote values are not a JSON object; the defaults stand");
            return;
        }
        for (const auto& [key, value] : j.items()) {
            std::string why;
            // Stored values are checked again, so one saved under wider limits is dropped once the
            // limits are narrowed, and GetValue then finds its default.
            if (std::optional<RemoteValue> v = Check(key, value, why)) active[key] = *v;
            else eng::Log::Warning(kTag, eng::StrFormat("the stored remote value {0} is refused: {1}", key, why));
        }
    }

    // Writes the complete active map under one key, replacing the earlier copy. Defaults are left
    // out, so a changed default still takes effect for keys that have no active value.
    void Store() const {
        nlohmann::json j = nlohmann::json::object();
        for (const auto& [key, value] : active) j[key] = ToJson(value);
        if (!PlayerPrefs::SetString(kStoreKey, j.dump()))
            eng::Log::Error(kTag, "the remote values cannot be stored; they hold for this run only");
    }
};

HttpRemoteConfig::HttpRemoteConfig(std::string url) : m_State(std::make_shared<State>()) {
    // An empty address is a valid state and passes without a log line. An unsupported one is
    // logged and cleared, so FetchAsync treats both alike.
    if (!url.empty() && url.rfind("http://", 0) != 0 && url.rfind("https://", 0) != 0) {
        eng::Log::Error(kTag, eng::StrFormat("the remote-configuration address '{0}' is not http:// or https://; "
                                             "nothing is fetched", url));
        url.clear();
    }
    m_State->url = std::move(url);
    // Runs in the constructor, so values activated in an earlier run are readable before a fetch
    // has finished.
    m_State->LoadStored();
}

HttpRemoteConfig::~HttpRemoteConfig() = default;

// Replaces the whole set of defaults. They do not pass through Check, so the caller answers for
// their form.
void HttpRemoteConfig::SetDefaults(const std::map<std::string, RemoteValue>& defaults) { m_State->defaults = defaults; }

// The gate for both fetched and stored values. It returns the value in the form to keep, or
// nothing with the reason in `why`; `why` is left alone on success.
std::optional<RemoteValue> HttpRemoteConfig::Check(const std::string& key, const nlohmann::json& value, std::string& why) {
    if (key == "generation_speed") {
        std::optional<double> seconds;
        // A number and its text form are both accepted and kept as a number: 0.5 and "0.5" both
        // give 0.5.
        if (value.is_number()) seconds = value.get<double>();
        else if (value.is_string()) seconds = ParseNumber(value.get<std::string>());
        // Finiteness is tested before the range because NaN compares false with both limits and
        // would pass the range test.
        if (!seconds || !std::isfinite(*seconds)) {
            why = "not a finite number";
            return std::nullopt;
        }
        // Both limits are included: 0.05 and 5 pass, 5.1 is refused.
        if (*seconds < kMinSpeed || *seconds > kMaxSpeed) {
            why = eng::StrFormat("{0} is outside {1} to {2} seconds", NumberText(*seconds), NumberText(kMinSpeed), NumberText(kMaxSpeed));
            return std::nullopt;
        }
        return RemoteValue{*seconds};
    }
    if (key == "fruit_probability") {
        if (!value.is_string()) {
            why = "not a text of weights";
            return std::nullopt;
        }
        const std::string text = value.get<std::string>();
        std::vector<long long> weights;
        std::size_t start = 0;
        // Takes one part per turn and stops after the part with no comma behind it. A trailing
        // comma therefore leaves an empty last part, which is refused: "3,2," yields "3", "2" and
        // "".
        for (;;) {
            const std::size_t comma = text.find(',', start);
            const std::string part = text.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
            long long w = -1;
            const auto [end, ec] = std::from_chars(part.data(), part.data() + part.size(), w);
            // The end test refuses parts with leftovers, such as "2.5" or "3 ". The upper bound
            // keeps eleven weights to a sum of at most 11000000, which fits a 32-bit int.
            if (part.empty() || ec != std::errc() || end != part.data() + part.size() || w < 0 || w > 1000000) {
                why = "'" + part + "' is not a whole weight from 0 to 1000000";
                return std::nullopt;
            }
            weights.push_back(w);
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
        if (weights.size() != 11) {
            why = eng::StrFormat("{0} weights instead of 11", weights.size());
            return std::nullopt;
        }
        if (weights[0] <= 0) {
            why = "the weight of the smallest fruit must be above 0";
            return std::nullopt;
        }
        // The original text is kept, not rebuilt from the parsed weights, so its spelling
        // survives: "05" stays "05".
        return RemoteValue{text};
    }
    why = "not a key of this game";
    return std::nullopt;
}

// The early exits are tried in order: no address, throttled, fresh cache, request already running.
// Each returns a finished task and sends nothing. They also set lastFetchStatus, because callers
// read the status from Info as well as from the task.
eng::Task<FetchOutcome> HttpRemoteConfig::FetchAsync(std::chrono::seconds cacheExpiration) {
    State& s = *m_State;
    const auto now = std::chrono::system_clock::now();
    if (s.url.empty()) {
        s.info.lastFetchStatus = LastFetchStatus::Failure;
        s.info.lastFetchFailureReason = FetchFailureReason::NoAddress;
        return eng::Task<FetchOutcome>::FromResult({false, true, "no remote-configuration address is set"});
    }
    // The failure reason is left at Throttled here, so repeated calls keep being turned away until
    // the end time has passed.
    if (s.info.lastFetchFailureReason == FetchFailureReason::Throttled && now < s.info.throttledEndTime) {
        s.info.lastFetchStatus = LastFetchStatus::Failure;
        return eng::Task<FetchOutcome>::FromResult({false, true, "throttled"});
    }
    // An epoch fetchTime means no fetch has succeeded yet. With an expiration of 3600 seconds and
    // a success 600 seconds ago, no request is made; an expiration of 0 skips the cache.
    if (s.info.fetchTime.time_since_epoch().count() != 0 && cacheExpiration.count() > 0 && now - s.info.fetchTime < cacheExpiration) {
        s.info.lastFetchStatus = LastFetchStatus::Success;
        return eng::Task<FetchOutcome>::FromResult({});
    }
    // One request runs at a time. A second caller gets a faulted task while the status reads
    // Pending, so the two must be read together.
    if (s.inFlight) {
        s.info.lastFetchStatus = LastFetchStatus::Pending;
        return eng::Task<FetchOutcome>::FromResult({false, true, "a fetch is on its way already"});
    }
    s.inFlight = true;
    s.info.lastFetchStatus = LastFetchStatus::Pending;
    s.info.lastFetchFailureReason = FetchFailureReason::None;
    eng::TaskSource<FetchOutcome> source;
    // The callback must not keep the State alive or touch it after the service is destroyed; in
    // that case the task ends as canceled.
    std::weak_ptr<State> weak = m_State;
    eng::HttpClient::Get(s.url, {"Accept: application/json"}, kMaxAnswerBytes).Then([weak, source](const eng::HttpResponse& r) mutable {
        const std::shared_ptr<State> st = weak.lock();
        if (!st) {
            source.SetResult({true, false, "the service is gone"});
            return;
        }
        // Cleared before the answer is judged, since a failure that left it set would block later
        // fetches.
        st->inFlight = false;
        // Updates the status before completing the task, so a continuation that reads Info sees
        // this failure. Only a throttled answer moves the end time.
        auto fail = [&](FetchFailureReason reason, std::string why) {
            st->info.lastFetchStatus = LastFetchStatus::Failure;
            st->info.lastFetchFailureReason = reason;
            if (reason == FetchFailureReason::Throttled)
                st->info.throttledEndTime = std::chrono::system_clock::now() + std::chrono::seconds(kThrottleSeconds);
            eng::Log::Warning(kTag, eng::StrFormat("the remote values were not fetched: {0}", why));
            source.SetResult({false, true, std::move(why)});
        };
        if (r.status == 429 || r.status == 503) return fail(FetchFailureReason::Throttled, eng::StrFormat("status {0}", r.status));
        if (!r.Succeeded() || r.status != 200)
            return fail(FetchFailureReason::Error, r.error.empty() ? eng::StrFormat("status {0}", r.status) : r.error);
        const nlohmann::json j = nlohmann::json::parse(r.body, nullptr, false);
        if (!j.is_object()) return fail(FetchFailureReason::Error, "the answer is not a JSON object");
        // Each value is judged on its own: a good one is taken, a bad one leaves the old value.
        std::map<std::string, RemoteValue> taken = st->active;
        // `taken` starts as a copy of the active values, so a key absent from the answer keeps its
        // value too.
        for (const auto& [key, value] : j.items()) {
            std::string why;
            if (std::optional<RemoteValue> v = Check(key, value, why)) taken[key] = *v;
            else eng::Log::Warning(kTag, eng::StrFormat("the remote value {0} = {1} is refused ({2}); the old value stays",
                                                        key, value.dump().substr(0, 80), why));
        }
        st->fetched = std::move(taken);
        st->hasFetched = true;
        st->info.lastFetchStatus = LastFetchStatus::Success;
        st->info.lastFetchFailureReason = FetchFailureReason::None;
        st->info.fetchTime = std::chrono::system_clock::now();
        // Completed last, because a continuation may call Info or ActivateFetched and needs the
        // new state in place.
        source.SetResult({});
    });
    return source.GetTask();
}

bool HttpRemoteConfig::ActivateFetched() {
    State& s = *m_State;
    if (!s.hasFetched) return false;
    // One fetch can be activated once; a second call without a new fetch returns false.
    s.hasFetched = false;
    // The size test comes first because std::equal gets no end for the second map. Pairing entries
    // by position works because std::map iterates in key order.
    const bool changed = s.fetched.size() != s.active.size() ||
                         !std::equal(s.fetched.begin(), s.fetched.end(), s.active.begin(), [](const auto& a, const auto& b) {
                             // The variants are compared with their type: the number 1 and the
                             // text "1" count as different.
                             return a.first == b.first && a.second.value == b.second.value;
                         });
    s.active = s.fetched;
    // Stored even when nothing changed; the return value tells only whether the values differ.
    s.Store();
    return changed;
}

std::optional<RemoteValue> HttpRemoteConfig::GetValue(const std::string& key) const {
    if (auto it = m_State->active.find(key); it != m_State->active.end()) return it->second;
    if (auto it = m_State->defaults.find(key); it != m_State->defaults.end()) return it->second;
    return std::nullopt;
}

RemoteConfigInfo HttpRemoteConfig::Info() const { return m_State->info; }
