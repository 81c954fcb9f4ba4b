#pragma once
// The client of the game's own leaderboard service: score posts and board requests, one HTTPS POST
// each to one address. It keeps nothing between calls, never retries and never fails loudly: a
// failed post completes with false, a failed board request with nothing.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "engine/io/HttpClient.h"
#include "engine/routine/Task.h"
#include "protocol/RankRecords.h"

class VantryRankHelper {
public:
    /// The service's path; the host comes from the settings.
    static constexpr std::string_view kRankPath = "/tavrin-waterrank-user02";
    /// The one request header.
    static constexpr std::string_view kContentTypeHeader = "Content-Type: application/json;charset=utf-8";

    /// Where every call goes: the address set with SetRankUrl, else "https://" + host + kRankPath;
    /// empty while neither is set, and then every call fails at once as with no network.
    [[nodiscard]] static std::string rankUrl();
    /// The service's host: a plain DNS name, optionally with ":port". False (logged; the host is
    /// then unset) for anything else, as it would change the address. Empty unsets it.
    static bool SetHost(std::string_view host);
    /// Sets the service's address (`--rank-url`, a local or test server): a base address without a
    /// path ("http://127.0.0.1:8080" or ".../") gets kRankPath appended; one with a path is used as
    /// it stands. It must start with "http://" or "https://"; false (logged, nothing changes)
    /// otherwise. Empty goes back to the host.
    static bool SetRankUrl(std::string_view url);
    // Both settings go back to unset when the runtime shuts down.

    /// Posts a finished game's score. Completes with true when the service answered with a status
    /// below 400; false for no answer or an error status.
    static eng::Task<bool> PostRankData(const std::string& userid, const std::string& username, int32_t score,
                                        const std::string& country);
    /// Where replays go: the service's own POST /replay, beside rankUrl() on the same host (empty
    /// while no address is set).
    [[nodiscard]] static std::string replayUrl();
    /// Sends a finished game's replay for the service to check the score it posted:
    /// {"UserID":...,"Replay":...}. Completes with true when the service verified it.
    static eng::Task<bool> PostReplay(const std::string& userid, const std::string& replayText);
    /// Fetches one board. `Country` is sent for kinds 1 and 2 only (pass "" otherwise). Completes
    /// with the record of that kind, or nullptr on any failure (no answer, error status, an answer
    /// that does not fit the record, a kind outside RankRequestType).
    static eng::Task<RankRecord> GetRankData(RankRequestType requestType, const std::string& Country);
    /// The "RankID" of the percentage request.
    static constexpr int32_t kPercentRankID = 6;
    /// Asks the share of the all-time world board's players whose best is below `score`:
    /// {"RankID":6,"Score":n}, answered {"Percent":"p"}. Completes with p, a decimal number from 0
    /// to 100 ("51.23"), or nothing: no answer, an error status (a service that does not know the
    /// request), or an answer of another form.
    static eng::Task<std::optional<std::string>> GetPercent(int32_t score);
    /// The body of the percentage request.
    [[nodiscard]] static std::string PercentBody(int32_t score);
    /// The "Percent" of a percentage answer when it is a decimal number from 0 to 100.
    [[nodiscard]] static std::optional<std::string> ParsePercent(std::string_view answer);
    /// Completes at once with nothing and sends nothing: the service has no request for one
    /// player's own ranks. Callers show an empty PersonalAllRankData instead.
    static eng::Task<RankRecord> GetUserRankData(const std::string& UserID);
    /// POSTs `putData` to `url` with the one header. Transport errors are logged here; the response
    /// is handed back in every case for the caller to judge.
    static eng::Task<eng::HttpResponse> HttpPost(const std::string& url, std::string putData);

    /// The body of a score post: {"UserID":...,"Username":...,"Score":n,"Country":...}.
    [[nodiscard]] static std::string PostBody(std::string_view userid, std::string_view username, int32_t score,
                                              std::string_view country);
    /// The body of a board request: {"RankID":n}, with "Country" first for kinds 1 and 2.
    [[nodiscard]] static std::string RankRequestBody(RankRequestType requestType, std::string_view country);
    /// Answers of at least this many bytes are parsed on the worker thread, so no frame waits
    /// for a board of thousands of rows.
    static constexpr std::size_t kBackgroundParseBytes = 64 * 1024;
    /// The longest part of an answer that goes into the log.
    static constexpr std::size_t kLoggedAnswerBytes = 2048;

    /// `text` made fit for one log line: control characters escaped (\n, \r, \t, else \xNN),
    /// cut after `limit` bytes (never inside a UTF-8 sequence) with the full size said.
    [[nodiscard]] static std::string LogText(std::string_view text, std::size_t limit = kLoggedAnswerBytes);

    /// The "Country" of a score post for a device language name ("French"): any name containing
    /// "Chinese" (ignoring case) becomes "Chinese"; an empty name becomes "Unknown".
    [[nodiscard]] static std::string CountryForLanguage(std::string_view deviceLanguage);
};
