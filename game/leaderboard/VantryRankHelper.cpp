/*
 * Turns a score, a board kind or a replay into a JSON body, posts it to the leaderboard address
 * and makes the answer the result of a task. The methods that send take the address from rankUrl()
 * or replayUrl(), hand the body to HttpPost and complete their TaskSource in its continuation, on
 * failure as well as on success, so a waiting caller is released. The address comes from two
 * settings held in globals under g_mutex, and setting either one arms a shutdown callback that
 * empties both. A request uses the address as it stood when the call was made, so the settings
 * must come first.
 */
#include "game/leaderboard/VantryRankHelper.h"

#include <algorithm>
#include <charconv>
#include <cctype>
#include <mutex>
#include <utility>

#include <nlohmann/json.hpp>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"
#include "engine/routine/Background.h"
#include "protocol/AsciiJsonWriter.h"

namespace {

constexpr const char* kTag = "VantryRankHelper";
// Serves both as a log line and as the error text of the response HttpPost makes up without an
// address; TellFailure compares against it to keep that case quiet.
constexpr const char* kNoAddress = "no leaderboard address is set";

// Guards the three variables below. It is not recursive, so code that holds it must not call
// rankUrl() or replayUrl(), which lock it themselves.
std::mutex g_mutex;
std::string g_host;
std::string g_urlOverride;
bool g_resetArmed = false;

/// Call with g_mutex held.
void ArmReset() {
    // One registration is enough until the callback has run. The callback lowers the flag again,
    // so a setting made after a shutdown registers a new one.
    if (g_resetArmed) return;
    g_resetArmed = true;
    eng::Lifetime::AtShutdown([] {
        // The callback takes the lock itself, so it must run after the setter that registered it
        // has released g_mutex.
        std::lock_guard lock(g_mutex);
        g_host.clear();
        g_urlOverride.clear();
        g_resetArmed = false;
    });
}

// Accepts letters, digits, "-" and "." with an optional port, so a scheme, a path or a user part
// is refused by its "/" or "@". The split is at the first colon: in "a:b:1" the port would be
// "b:1", which fails the digit test.
bool IsPlainHost(std::string_view host) {
    const size_t colon = host.find(':');
    const std::string_view name = host.substr(0, colon);
    if (name.empty() || name.front() == '.' || name.back() == '.' || name.find("..") != std::string_view::npos)
        return false;
    // The cast matters: isalnum is undefined for a negative char, which a byte of 0x80 or more can
    // be.
    for (char c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '.') return false;
    if (colon == std::string_view::npos) return true;
    const std::string_view port = host.substr(colon + 1);
    // Five digits at most also keeps the sum below at 99999 or less, so it cannot overflow a long.
    if (port.empty() || port.size() > 5) return false;
    long value = 0;
    for (char c : port) {
        if (!std::isdigit(static_cast<unsigned char>(c))) return false;
        value = value * 10 + (c - '0');
    }
    // "0" and "65536" both pass the digit test and are refused here.
    return value >= 1 && value <= 65535;
}

/// The status to report for a failed request: a transfer that did not complete (no answer, or one
/// cut off for its size) has none, whatever the server's first line said.
int StatusOf(const eng::HttpResponse& response) { return response.error.empty() ? response.status : 0; }

/// Says that a request failed. A service out of reach (no network, nothing listening) is one
/// warning for the run, naming it, not one line per board and post.
void TellFailure(const eng::HttpResponse& response, const std::string& line) {
    // No address: start-up said why. Cancelled: the run is ending.
    if (response.error == kNoAddress || response.error == "cancelled") {
        eng::Log::Info(kTag, line);
        return;
    }
    // An error that comes with a status, such as an answer cut off part-way, is not "out of
    // reach": it skips this branch and is logged as an error with its reason added.
    if (!response.error.empty() && response.status == 0) {  // no answer at all
        // rankUrl() locks g_mutex, so TellFailure must be called without it.
        const std::string url = VantryRankHelper::rankUrl();
        eng::Log::Once("leaderboard out of reach", eng::LogLevel::Warning, kTag,
                       eng::StrFormat("the leaderboard service {0} cannot be reached ({1}); the boards stay as they were",
                                      url, response.error));
        eng::Log::Info(kTag, line);
        return;
    }
    eng::Log::Error(kTag, response.error.empty() ? line : line + " (" + response.error + ")");
}

bool ContainsNoCase(std::string_view text, std::string_view word) {
    if (word.size() > text.size()) return false;
    // Compares byte by byte from each possible start. An empty word matches at once, with k equal
    // to 0.
    for (size_t i = 0; i + word.size() <= text.size(); ++i) {
        size_t k = 0;
        while (k < word.size() && std::tolower(static_cast<unsigned char>(text[i + k])) ==
                                      std::tolower(static_cast<unsigned char>(word[k])))
            ++k;
        if (k == word.size()) return true;
    }
    return false;
}

}  // namespace

std::string VantryRankHelper::rankUrl() {
    std::lock_guard lock(g_mutex);
    // The override wins even when a host is set later. The result is a copy made under the lock,
    // so the caller can use it after a setter has changed the original.
    if (!g_urlOverride.empty()) return g_urlOverride;
    if (g_host.empty()) return {};
    return "https://" + g_host + std::string(kRankPath);
}

std::string VantryRankHelper::replayUrl() {
    const std::string url = rankUrl();
    const size_t scheme = url.find("://");
    if (scheme == std::string::npos) return {};
    const size_t path = url.find('/', scheme + 3);
    return (path == std::string::npos ? url : url.substr(0, path)) + "/replay";
}

eng::Task<bool> VantryRankHelper::PostReplay(const std::string& userid, const std::string& replayText) {
    const std::string url = replayUrl();
    if (url.empty()) return eng::Task<bool>::FromResult(false);
    // dump() throws on text that is not valid UTF-8, so both strings must be UTF-8. The default
    // json object sorts its keys, so "Replay" is written before "UserID".
    nlohmann::json body = {{"UserID", userid}, {"Replay", replayText}};
    eng::TaskSource<bool> done;
    // The continuation holds its own copy of the source, because this method has returned by the
    // time an answer arrives; completing the copy completes the task handed out below.
    HttpPost(url, body.dump()).Then([done](const eng::HttpResponse& response) mutable {
        // A service that does not check replays (this computer's own boards) says so with 501.
        const std::string why = "the service did not verify the game's replay: " + std::to_string(StatusOf(response)) +
                                " " + LogText(response.body, 300);
        if (StatusOf(response) == 501) eng::Log::Info(kTag, why);
        else if (!response.Succeeded()) eng::Log::Warning(kTag, why);
        // A 501 is only logged more quietly; the caller still gets false for it.
        done.SetResult(response.Succeeded());
    });
    return done.GetTask();
}

bool VantryRankHelper::SetHost(std::string_view host) {
    std::lock_guard lock(g_mutex);
    // Called under the lock, as ArmReset requires, and before the check, so a refused host arms
    // the reset too.
    ArmReset();
    if (!host.empty() && !IsPlainHost(host)) {
        // The caller, who knows where the value came from, tells the player.
        eng::Log::Info(kTag, eng::StrFormat("the leaderboard host \"{0}\" is not a plain host name; no host is set",
                                            std::string(host)));
        // The earlier host goes as well, so rankUrl() gives nothing rather than the old server,
        // unless an address from SetRankUrl is in force.
        g_host.clear();
        return false;
    }
    g_host = std::string(host);
    return true;
}

bool VantryRankHelper::SetRankUrl(std::string_view url) {
    const bool schemeOk = url.rfind("http://", 0) == 0 || url.rfind("https://", 0) == 0;
    const bool clean = url.find_first_of(" \t\r\n") == std::string_view::npos;
    if (!url.empty() && (!schemeOk || !clean)) {
        eng::Log::Info(kTag, eng::StrFormat("the leaderboard address \"{0}\" is not an http:// or https:// address; "
                                            "it is not used", std::string(url)));
        return false;
    }
    std::string address(url);
    if (!address.empty()) {
        // The authority ends at the first "/", "?" or "#"; nothing after it but "/" means no path.
        const size_t authority = address.find("://") + 3;
        const size_t end = address.find_first_of("/?#", authority);
        if (end == std::string::npos) address += kRankPath;
        else if (address[end] != '/') address.insert(end, kRankPath);
        else if (end + 1 == address.size()) address.replace(end, 1, kRankPath);
    }
    // The address is worked out on a local string first, so the lock covers only the store. An
    // empty url arrives here with an empty address, which brings the host back into use.
    std::lock_guard lock(g_mutex);
    ArmReset();
    g_urlOverride = std::move(address);
    return true;
}

std::string VantryRankHelper::LogText(std::string_view text, std::size_t limit) {
    // The limit counts bytes of the input; escapes can make the result longer than that.
    size_t cut = std::min(limit, text.size());
    // Back to the start of a UTF-8 sequence rather than half a letter.
    if (cut < text.size())
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
    std::string out;
    out.reserve(cut + 32);
    for (size_t i = 0; i < cut; ++i) {
        const auto c = static_cast<unsigned char>(text[i]);
        // Escaping line ends keeps an answer from spreading over several log lines. Other control
        // bytes become hex, so 0x1B gives \x1B from its halves 1 and 11; bytes from 0x80 up pass
        // unchanged, which keeps UTF-8 readable.
        if (c == '\n') out += "\\n";
        else if (c == '\r') out += "\\r";
        else if (c == '\t') out += "\\t";
        else if (c < 0x20 || c == 0x7F) out += eng::StrFormat("\\x{0}{1}", "0123456789ABCDEF"[c >> 4], "0123456789ABCDEF"[c & 15]);
        else out += static_cast<char>(c);
    }
    if (cut < text.size()) out += eng::StrFormat("... ({0} bytes in all)", text.size());
    return out;
}

std::string VantryRankHelper::PostBody(std::string_view userid, std::string_view username, int32_t score,
                                       std::string_view country) {
    AsciiJsonWriter w;
    w.BeginObject();
    w.Key("UserID");
    w.String(userid);
    w.Key("Username");
    w.String(username);
    w.Key("Score");
    w.Int(score);
    w.Key("Country");
    w.String(country);
    w.EndObject();
    return w.Text();
}

std::string VantryRankHelper::RankRequestBody(RankRequestType requestType, std::string_view country) {
    AsciiJsonWriter w;
    w.BeginObject();
    if (requestType == RankRequestType::DailyWithCountry || requestType == RankRequestType::MonthWithCountry) {
        w.Key("Country");
        w.String(country);
    }
    w.Key("RankID");
    // The enum's own value goes over the wire, so renumbering RankRequestType would ask the
    // service for a different board.
    w.Int(static_cast<int32_t>(requestType));
    w.EndObject();
    return w.Text();
}

std::string VantryRankHelper::PercentBody(int32_t score) {
    AsciiJsonWriter w;
    w.BeginObject();
    w.Key("RankID");
    w.Int(kPercentRankID);
    w.Key("Score");
    w.Int(score);
    w.EndObject();
    return w.Text();
}

std::optional<std::string> VantryRankHelper::ParsePercent(std::string_view answer) {
    // With exceptions turned off, malformed JSON gives a discarded value, which the is_object test
    // below refuses along with arrays and plain values.
    const nlohmann::json doc = nlohmann::json::parse(answer, nullptr, false);
    if (!doc.is_object()) return std::nullopt;
    const auto it = doc.find("Percent");
    // The value must be a JSON string; a bare number such as {"Percent":51.23} is refused.
    if (it == doc.end() || !it->is_string()) return std::nullopt;
    const std::string& text = it->get_ref<const std::string&>();
    // Digits, at most one point between digits, and no more than 100.
    size_t digits = 0, points = 0;
    // "51.23" counts four digits and one point. ".5", "5." and "1.2.3" fail on the point rule,
    // while "-1" and "1e2" fail on their other characters, so the value can't be negative.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] >= '0' && text[i] <= '9') ++digits;
        else if (text[i] == '.' && i > 0 && i + 1 < text.size() && points == 0) ++points;
        else return std::nullopt;
    }
    double value = 0;
    // The number is parsed only for the upper bound: "100" passes and "100.01" does not. The
    // caller gets the service's own text, with its digits as sent.
    if (digits == 0 || digits > 12 || std::from_chars(text.data(), text.data() + text.size(), value).ec != std::errc() ||
        value > 100.0)
        return std::nullopt;
    return text;
}

eng::Task<std::optional<std::string>> VantryRankHelper::GetPercent(int32_t score) {
    const std::string url = rankUrl();
    eng::Log::Info(kTag, "当前请求地址" + url);
    std::string body = PercentBody(score);
    eng::Log::Info(kTag, "查看spellJson:" + body);
    eng::TaskSource<std::optional<std::string>> done;
    HttpPost(url, std::move(body)).Then([done](const eng::HttpResponse& response) mutable {
        if (!response.Succeeded()) {
            // A service from before this request answers it with an error: no percentage then. No
            // answer at all is told as for every request.
            const std::string line = "the service gave no percentage: status " + std::to_string(StatusOf(response));
            // An empty error means the service did answer, with an error status; this is only a
            // warning, where TellFailure would log an error.
            if (response.error.empty()) {
                eng::Log::Warning(kTag, line);
            } else {
                TellFailure(response, line);
            }
            done.SetResult(std::nullopt);
            return;
        }
        std::optional<std::string> percent = ParsePercent(response.body);
        if (!percent) eng::Log::Warning(kTag, "the percentage answer is not of the form {\"Percent\":\"p\"}: " + LogText(response.body));
        done.SetResult(std::move(percent));
    });
    return done.GetTask();
}

std::string VantryRankHelper::CountryForLanguage(std::string_view deviceLanguage) {
    if (deviceLanguage.empty()) return "Unknown";
    // Variants such as "ChineseSimplified" fold into one value. Other names go through unchanged,
    // including their case.
    if (ContainsNoCase(deviceLanguage, "Chinese")) return "Chinese";
    return std::string(deviceLanguage);
}

eng::Task<eng::HttpResponse> VantryRankHelper::HttpPost(const std::string& url, std::string putData) {
    if (url.empty()) {
        // Start-up has said why there are no boards (a board file that cannot be used, a bad setting).
        eng::Log::Info(kTag, kNoAddress);
        // Status 0 together with this error text gives callers an ordinary failed response, so
        // they need no separate check for a missing address.
        return eng::Task<eng::HttpResponse>::FromResult(eng::HttpResponse{0, {}, kNoAddress});
    }
    eng::TaskSource<eng::HttpResponse> done;
    eng::HttpClient::Post(url, std::move(putData), {std::string(kContentTypeHeader)})
        .Then([done](const eng::HttpResponse& response) mutable {
            done.SetResult(response);  // the caller says what failed, with the reason
        });
    return done.GetTask();
}

eng::Task<bool> VantryRankHelper::PostRankData(const std::string& userid, const std::string& username, int32_t score,
                                               const std::string& country) {
    const std::string url = rankUrl();
    eng::Log::Info(kTag, "当前请求地址" + url);
    std::string body = PostBody(userid, username, score, country);
    // Logged before the call below, because the body is moved into it and can't be relied on
    // afterwards.
    eng::Log::Info(kTag, "查看spellJson:" + body);

    eng::TaskSource<bool> done;
    HttpPost(url, std::move(body)).Then([done](const eng::HttpResponse& response) mutable {
        if (response.Succeeded()) {
            done.SetResult(true);
            return;
        }
        // The line carries only the status, 0 when the transfer did not complete; TellFailure
        // picks the log level and adds the reason where it logs an error.
        TellFailure(response, "请求发送分数接口返回了错误码:" + std::to_string(StatusOf(response)));
        done.SetResult(false);
    });
    return done.GetTask();
}

eng::Task<RankRecord> VantryRankHelper::GetRankData(RankRequestType requestType, const std::string& Country) {
    // An unknown kind ends here, before anything is sent, so the continuation below deals only
    // with kinds the service has.
    if (!IsKnownRankRequestType(requestType)) {
        eng::Log::Error(kTag, "请求排行榜类型:" + ToString(requestType) + " is not a board of the service");
        return eng::Task<RankRecord>::FromResult(nullptr);
    }
    const std::string url = rankUrl();
    eng::Log::Info(kTag, "当前请求地址" + url);
    std::string body = RankRequestBody(requestType, Country);
    eng::Log::Info(kTag, "查看spellJson:" + body);

    eng::TaskSource<RankRecord> done;
    HttpPost(url, std::move(body)).Then([done, requestType](const eng::HttpResponse& response) mutable {
        const std::string kind = ToString(requestType);
        if (!response.Succeeded()) {
            TellFailure(response, "请求排行榜类型:" + kind + "-->接口返回了错误码:" + std::to_string(StatusOf(response)));
            done.SetResult(nullptr);
            return;
        }
        // The check spares the escaping and copying of the answer when logging is off.
        if (eng::Log::IsEnabled()) eng::Log::Info(kTag, "请求排行榜类型:" + kind + "结果成功：" + LogText(response.body));
        // Short answers are parsed right here in the continuation: 65535 bytes still are, 65536 go
        // to the background.
        if (response.body.size() < kBackgroundParseBytes) {
            std::string error;
            std::shared_ptr<ServerRankData> record = ParseRankResponse(requestType, response.body, error);
            if (!record) eng::Log::Error(kTag, error);
            // A failed parse leaves record null, and that null completes the task as the failure
            // result.
            done.SetResult(std::move(record));
            return;
        }
        // A board of thousands of rows takes longer than a frame to read.
        struct Parsed {
            std::shared_ptr<ServerRankData> record;
            std::string error;
        };
        // The body is copied into the job, since the response is only a reference lent to this
        // continuation and the job may run after it has ended.
        eng::RunInBackground<Parsed>([requestType, text = response.body] {
            Parsed p;
            p.record = ParseRankResponse(requestType, text, p.error);
            return p;
        }).Then([done](const Parsed& p) mutable {
            // The parse error travels back inside Parsed, so both paths log it and complete the
            // task in the same way.
            if (!p.record) eng::Log::Error(kTag, p.error);
            done.SetResult(p.record);
        });
    });
    return done.GetTask();
}

eng::Task<RankRecord> VantryRankHelper::GetUserRankData(const std::string& UserID) {
    (void)UserID;
    // The same nullptr that GetRankData gives on failure, so the result alone does not tell the
    // two apart.
    return eng::Task<RankRecord>::FromResult(nullptr);
}
