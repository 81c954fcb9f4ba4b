#pragma once
// The leaderboard service itself, free of any transport: a request in, an answer out. The HTTP
// server of pomelade-rankd and the game's in-process transport both hand their requests here.
//
// POST /tavrin-waterrank-user02 takes score posts {"UserID","Username","Score","Country"} and board
// requests {"RankID":n} ("Country" too for the country boards 1 and 2), percentage requests
// {"RankID":6,"Score":n}; GET / is the web page of
// the boards, GET /healthz the operators' check. The protocol has no login, so every request is
// checked before it touches anything: size, JSON types, lengths, the score's range, and a
// per-address limit on posts. A refused request gets a 4xx answer and a log line.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <utility>
#include <string>
#include <unordered_map>
#include <vector>

#include "server/BoardCache.h"
#include "server/RankPeriods.h"
#include "server/RankStore.h"

namespace rankd {

/// The one path of the protocol.
inline constexpr const char* kRankPath = "/tavrin-waterrank-user02";
/// Our own addition beside it: {"UserID":..., "Replay":"<the replay file>"} is played and, when it
/// ends with its recorded score, that score of that player counts as verified.
inline constexpr const char* kReplayPath = "/replay";
/// The "RankID" of {"RankID":6,"Score":n}, answered {"Percent":"p"}: the share (0 to 100) of the
/// all-time world board's players whose best is below n.
inline constexpr int kPercentRankID = 6;

struct ServiceDef {
    int topPlaces = 500;               ///< places on a board
    int64_t maxScore = 1'000'000;      ///< scores above are refused (below 0 too)
    size_t maxBodyBytes = 8192;        ///< longer request bodies are refused
    size_t maxNameLength = 24;         ///< names are cut to this many characters
    size_t maxCountryLength = 32;      ///< the same for the country
    size_t maxUserIdLength = 64;       ///< longer player ids are refused
    double postsPerMinute = 30;        ///< per address, after a burst; 0: no limit
    int postBurst = 10;                ///< posts an address may send at once
    int pageRows = 100;                ///< places per board on the web page
    /// The world boards list only scores whose replay this service has played to the same score
    /// (the store keeps them: each player's best verified score of the period).
    bool verifiedOnly = false;
    size_t maxReplayBodyBytes = (1 << 20) + 4096;  ///< longer POST /replay bodies are refused
    /// The time (UTC); the system clock when empty.
    std::function<UtcTime()> clock;
    /// Where log lines go; standard error when empty.
    std::function<void(const std::string&)> log;
};

struct ServiceRequest {
    std::string method;  ///< "GET", "POST", ...
    std::string path;    ///< without the query
    std::string body;
    std::string peer;    ///< the client's address, for the post limit and the log
};

struct ServiceResponse {
    int status = 200;
    std::string contentType = "application/json; charset=utf-8";
    std::string body;
};

class RankService {
public:
    /// `store` must outlive the service.
    RankService(RankStore& store, ServiceDef def = {});
    ~RankService();
    RankService(const RankService&) = delete;
    RankService& operator=(const RankService&) = delete;

    /// Answers one request. Safe to call from several threads at once; never throws.
    ServiceResponse Handle(const ServiceRequest& request);

    /// Answers a board request from memory alone, never waiting for the store (an event loop may
    /// call it); nothing when the request needs the store or is not a board request.
    std::optional<ServiceResponse> HandleFromMemory(const ServiceRequest& request);

    /// Answers a score post without waiting for the store, when the store writes on threads of its
    /// own: the checks run here, and `done` gets the answer (at once for a refusal, else from the
    /// store's thread once the post is kept or has failed). False, and `done` never called, for
    /// anything else: Handle() answers that.
    bool HandlePostLater(const ServiceRequest& request, std::function<void(ServiceResponse)> done);

    [[nodiscard]] const ServiceDef& Def() const { return m_Def; }
    [[nodiscard]] UtcTime Now() const;

    /// Writes a log line (ServiceDef::log, else standard error with a UTC time stamp).
    void Log(const std::string& line) const;

    /// A world board as the page shows it (nullptr when the store cannot be read).
    std::shared_ptr<const CachedBoard> WorldBoard(Period period);

    /// Plays POST /replay bodies with `verifier` (must outlive the service; nullptr: refused).
    void SetVerifier(class ReplayVerifier* verifier) { m_Verifier = verifier; }

private:
    ServiceResponse HandleRankPost(const ServiceRequest& request);
    ServiceResponse HandleReplay(const ServiceRequest& request);
    ServiceResponse Page();
    ServiceResponse Health();
    ServiceResponse Refuse(const ServiceRequest& request, int status, const std::string& why);
    bool TakePostToken(const std::string& peer);
    friend struct ServiceParts;

    /// The world board of `key` as answered: of verified bests with `verifiedOnly`.
    std::shared_ptr<const CachedBoard> World(const BoardKey& key, bool memoryOnly);

    RankStore& m_Store;
    ServiceDef m_Def;
    BoardCache m_Cache;
    BoardCache m_VerifiedCache;  ///< the world boards of verified bests (read with verifiedOnly)

    struct Bucket {
        double tokens = 0;
        UtcTime at;
    };
    class ReplayVerifier* m_Verifier = nullptr;

    std::mutex m_BucketMutex;
    std::unordered_map<std::string, Bucket> m_Buckets;
};

/// `text` cleaned by the game's name rules (eng::CleanName): without control characters and
/// bidirectional controls, surrounding spaces trimmed, cut to `maxChars` code points.
[[nodiscard]] std::string CleanText(const std::string& text, size_t maxChars);

/// `below` of `players` as a percentage, rounded down to hundredths, without trailing zeros:
/// 1 of 3 -> "33.33", 1 of 2 -> "50", 1 of 8 -> "12.5"; "0" for no players.
[[nodiscard]] std::string PercentText(int64_t below, int64_t players);

/// Appends `text` as a JSON string (quotes included) to `out`.
void AppendJsonString(std::string& out, const std::string& text);

}  // namespace rankd
