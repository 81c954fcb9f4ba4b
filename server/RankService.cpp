/*
 * Turns one request into one answer: score posts, board and percentage requests, replay checks,
 * the web page and the health check. Handle routes by path and method, and posted bodies pass
 * size, JSON and field checks before the store is touched. Boards come from two caches, one fed by
 * posts and one of verified bests, which load from the store through callbacks given in the
 * constructor. A stored post enters the first cache before it is acknowledged, and a verified
 * replay invalidates the second. HandleFromMemory and HandlePostLater are ways in that do not wait
 * for the store; when they decline, the caller goes to Handle.
 */
#include "server/RankService.h"

#include "server/ReplayVerifier.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include <nlohmann/json.hpp>

#include "engine/core/NameRules.h"
#include "engine/core/TimeText.h"
#include "protocol/RankRecords.h"
#include "server/RankPage.h"

namespace rankd {

using nlohmann::json;

namespace {

/// The score member of a board kind's entries.
const char* ScoreMember(RankRequestType kind) {
    switch (kind) {
        case RankRequestType::DailyWithCountry:
        case RankRequestType::DailyWithAllServer: return "Day_Score";
        case RankRequestType::MonthWithCountry:
        case RankRequestType::MonthWithAllServer: return "Month_Score";
        default: return "History_Score";
    }
}

// Every kind that is neither daily nor monthly falls to All, so Board must refuse ids outside the
// range and answer PersonalRank before it relies on this.
Period PeriodOf(RankRequestType kind) {
    switch (kind) {
        case RankRequestType::DailyWithCountry:
        case RankRequestType::DailyWithAllServer: return Period::Day;
        case RankRequestType::MonthWithCountry:
        case RankRequestType::MonthWithAllServer: return Period::Month;
        default: return Period::All;
    }
}

// Goes the other way from PeriodOf, from a cache key back to a request kind, so that EntryJson can
// pick the score member. An empty country means the world board; for All the country makes no
// difference.
RankRequestType KindOf(const BoardKey& key) {
    const bool country = !key.country.empty();
    switch (key.period) {
        case Period::Day: return country ? RankRequestType::DailyWithCountry : RankRequestType::DailyWithAllServer;
        case Period::Month: return country ? RankRequestType::MonthWithCountry : RankRequestType::MonthWithAllServer;
        case Period::All: break;
    }
    return RankRequestType::HistoryBestWithAllServer;
}

/// One entry of a board answer: {"UserID":...,"Username":...,"Country":...,"Day_Score":"n"}.
std::string EntryJson(const BoardEntry& e, RankRequestType kind) {
    std::string out;
    out.reserve(96);
    out += "{\"UserID\":";
    AppendJsonString(out, e.userId);
    out += ",\"Username\":";
    AppendJsonString(out, e.username);
    out += ",\"Country\":";
    AppendJsonString(out, e.country);
    out += ",\"";
    out += ScoreMember(kind);
    // The score goes out as a quoted string, 1200 as "1200", although score posts must send it as
    // a number.
    out += "\":\"";
    out += std::to_string(e.score);
    out += "\"}";
    return out;
}

ServiceResponse Json(int status, std::string body) { return {status, "application/json; charset=utf-8", std::move(body)}; }

/// `text` for a log line: at most 200 bytes, control characters as '?', so a request cannot forge lines.
std::string ForLog(const std::string& text) {
    std::string out = text.substr(0, 200);
    // The cast matters where char is signed: without it the bytes of UTF-8 text from 0x80 up would
    // be negative, count as below 0x20 and turn into '?'.
    for (char& c : out)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
    return out;
}

/// Why the body's "Score" cannot be taken (empty when it can): a whole number from 0 to `maxScore`.
std::string ScoreProblem(const json& body, int64_t maxScore) {
    // The integer test also turns away fractions such as 5.0, and whole numbers too big for 64
    // bits, which nlohmann parses as floating point.
    const auto score = body.find("Score");
    if (score == body.end() || !score->is_number_integer()) return "\"Score\" must be a whole number";
    // A number above the int64_t range is held as unsigned and would come out negative if read as
    // signed. So only signed values are tested for a minus, and the upper bound is compared as
    // uint64_t: -1 stops at the first test, 18446744073709551615 at the second.
    const bool negative = score->is_number_unsigned() ? false : score->get<int64_t>() < 0;
    if (negative || score->get<uint64_t>() > static_cast<uint64_t>(maxScore))
        return "\"Score\" must be between 0 and " + std::to_string(maxScore);
    return {};
}

bool HasControl(const std::string& text) {
    for (unsigned char c : text)
        if (c < 0x20 || c == 0x7f) return true;
    return false;
}

}  // namespace

std::string PercentText(int64_t below, int64_t players) {
    // Also keeps the division below from dividing by zero when a board has no players yet.
    if (players <= 0 || below <= 0) return "0";
    // Rounded down, so that only a score above every best reads 100.
    const int64_t hundredths = std::min(below, players) * 10000 / players;
    // Whole percent and hundredths are split by integer arithmetic. 1 of 8 gives 1250, so "12" and
    // fraction 50, written ".5"; 1 of 2000 gives 5, so "0" and fraction 5, where the tenths digit
    // 0 must stay to make "0.05".
    std::string out = std::to_string(hundredths / 100);
    if (const int64_t fraction = hundredths % 100; fraction != 0) {
        out += '.';
        out += static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0) out += static_cast<char>('0' + fraction % 10);
    }
    return out;
}

std::string CleanText(const std::string& text, size_t maxChars) { return eng::CleanName(text, maxChars); }

void AppendJsonString(std::string& out, const std::string& text) {
    out += '"';
    for (unsigned char c : text) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04X", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    out += '"';
}

// The caches read m_Def and not `def`, which has been moved from by then. This works because
// m_Store and m_Def are declared before the caches in the class and so are initialised first; keep
// that order.
RankService::RankService(RankStore& store, ServiceDef def)
    : m_Store(store),
      m_Def(std::move(def)),
      m_Cache(
          m_Def.topPlaces,
          [this](const BoardKey& key, std::vector<BoardEntry>& out) {
              std::string error;
              if (m_Store.Top(key, m_Def.topPlaces, out, error)) return true;
              Log("cannot read a board: " + error);
              return false;
          },
          [](const BoardKey& key, const BoardEntry& entry) { return EntryJson(entry, KindOf(key)); }),
      m_VerifiedCache(
          m_Def.topPlaces,
          [this](const BoardKey& key, std::vector<BoardEntry>& out) {
              std::string error;
              // The country of the key is not passed on: World sends only keys without a country
              // to this cache.
              if (m_Store.TopVerified(key.period, key.periodKey, m_Def.topPlaces, out, error)) return true;
              Log("cannot read a board of verified scores: " + error);
              return false;
          },
          [](const BoardKey& key, const BoardEntry& entry) { return EntryJson(entry, KindOf(key)); }) {
    // The store reports changes here. If all-time boards changed, both caches drop everything;
    // otherwise they are told just the day and month concerned. Each report also asks again
    // whether the store hears other writers, since a cache may serve from memory only while it
    // does.
    m_Store.SetChangeListener([this](int32_t dayKey, int32_t monthKey, bool changedAll) {
        for (BoardCache* cache : {&m_Cache, &m_VerifiedCache}) {
            if (changedAll) cache->InvalidateAll();
            else cache->PostedElsewhere(dayKey, monthKey);
            cache->SetEnabled(m_Store.HearsOtherWriters());
        }
    });
    // Sets the starting state, before the listener has been called for the first time.
    m_Cache.SetEnabled(m_Store.HearsOtherWriters());
    m_VerifiedCache.SetEnabled(m_Store.HearsOtherWriters());
}

// The listener captures `this`, and the store outlives the service, so it must be removed before
// the members go.
RankService::~RankService() { m_Store.SetChangeListener(nullptr); }

UtcTime RankService::Now() const {
    if (m_Def.clock) return m_Def.clock();
    // UtcTime counts whole seconds; floor drops the fraction, so the time never runs ahead into a
    // period that has not begun.
    return std::chrono::floor<std::chrono::seconds>(std::chrono::system_clock::now());
}

void RankService::Log(const std::string& line) const {
    if (m_Def.log) {
        m_Def.log(line);
        return;
    }
    // The stamp comes from the system clock even when ServiceDef::clock is set, so a replaced
    // clock moves the boards but not the log.
    const std::string stamp = eng::FormatTime(std::chrono::system_clock::now(), eng::TimeForm::Iso);
    std::fprintf(stderr, "%s pomelade-rankd: %s\n", stamp.c_str(), line.c_str());
}

// Logs the refusal and builds its answer, with `why` going to both. Bytes in it that are not valid
// UTF-8 are replaced when dumped, where nlohmann would otherwise throw.
ServiceResponse RankService::Refuse(const ServiceRequest& request, int status, const std::string& why) {
    Log("refused " + ForLog(request.method) + " " + ForLog(request.path) + " from " +
        (request.peer.empty() ? "?" : ForLog(request.peer)) + ": " + std::to_string(status) + " " + why);
    // An answer of our own words, not the protocol's records: nlohmann writes it.
    return Json(status, json{{"error", why}}.dump(-1, ' ', false, json::error_handler_t::replace));
}

ServiceResponse RankService::Handle(const ServiceRequest& request) {
    // Exceptions from any of the handlers end here: the details go to the log, and the client gets
    // a fixed text with status 500.
    try {
        if (request.path == kRankPath) {
            if (request.method != "POST") return Refuse(request, 405, "only POST is answered here");
            return HandleRankPost(request);
        }
        if (request.path == kReplayPath) {
            if (request.method != "POST") return Refuse(request, 405, "only POST is answered here");
            return HandleReplay(request);
        }
        // HEAD gets the same answer as GET, body included.
        if (request.path == "/" || request.path == "/healthz") {
            if (request.method != "GET" && request.method != "HEAD") return Refuse(request, 405, "only GET is answered here");
            return request.path == "/" ? Page() : Health();
        }
        return Refuse(request, 404, "no such page");
    } catch (const std::exception& e) {
        Log("error answering " + ForLog(request.method) + " " + ForLog(request.path) + ": " + e.what());
        return Json(500, "{\"error\":\"internal error\"}");
    }
}

// A token bucket per address, shared by score posts and replays. With the defaults of 30 a minute
// and a burst of 10, half a token comes back each second: after ten posts at once the next is
// accepted two seconds later, and the bucket is full again after twenty.
bool RankService::TakePostToken(const std::string& peer) {
    if (m_Def.postsPerMinute <= 0) return true;
    const UtcTime now = Now();
    std::lock_guard lock(m_BucketMutex);
    // The sweep runs only once the map has grown large, so ordinary posts do not pay for a walk
    // over all buckets while holding the lock.
    if (m_Buckets.size() > 100'000) {
        // Forget the addresses whose bucket has filled up again; they lose nothing by it.
        for (auto it = m_Buckets.begin(); it != m_Buckets.end();) {
            const double seconds = std::chrono::duration<double>(now - it->second.at).count();
            if (it->second.tokens + seconds * m_Def.postsPerMinute / 60.0 >= m_Def.postBurst) it = m_Buckets.erase(it);
            else ++it;
        }
    }
    // A new address starts with a full bucket; for a known one try_emplace leaves the stored
    // bucket as it is.
    auto [it, added] = m_Buckets.try_emplace(peer, Bucket{static_cast<double>(m_Def.postBurst), now});
    Bucket& b = it->second;
    // If the clock steps back the elapsed time would be negative and take tokens away; it counts
    // as zero instead.
    const double seconds = std::max(0.0, std::chrono::duration<double>(now - b.at).count());
    b.tokens = std::min<double>(m_Def.postBurst, b.tokens + seconds * m_Def.postsPerMinute / 60.0);
    // Moves forward on refused posts too, because the time up to now has just been credited and
    // must not count twice. The fraction earned stays in the bucket, so retrying early loses
    // nothing.
    b.at = now;
    if (b.tokens < 1.0) return false;
    b.tokens -= 1.0;
    return true;
}

// The steps that work on parsed JSON. As a friend struct defined here it reaches the service's
// private members while the header needs no nlohmann type.
struct ServiceParts {
    /// The checks of a score post: nothing (and `post` filled in) when it may be stored, else the
    /// refusal.
    static std::optional<ServiceResponse> CheckPost(RankService& s, const ServiceRequest& request, const json& body,
                                                    ScorePost& post) {
        const ServiceDef& def = s.m_Def;
        // Must come before the body[...] reads below: on a const json object, operator[] with a
        // missing key is undefined behaviour.
        for (const char* key : {"UserID", "Username", "Country"}) {
            const auto it = body.find(key);
            if (it == body.end() || !it->is_string())
                return s.Refuse(request, 400, std::string("\"") + key + "\" must be a string");
        }
        // May be the end iterator here; it is dereferenced only after ScoreProblem has found the
        // member to be there and in range.
        const auto score = body.find("Score");
        if (std::string why = ScoreProblem(body, def.maxScore); !why.empty()) return s.Refuse(request, 400, why);

        post.userId = body["UserID"].get<std::string>();
        // The id is refused rather than cleaned or cut like the name, since a changed id could
        // become that of another player. Its length counts bytes, while the name's counts code
        // points.
        if (post.userId.empty() || post.userId.size() > def.maxUserIdLength || HasControl(post.userId))
            return s.Refuse(request, 400, "\"UserID\" must be 1 to " + std::to_string(def.maxUserIdLength) +
                                              " bytes without control characters");
        post.username = CleanText(body["Username"].get<std::string>(), def.maxNameLength);
        // Bidirectional controls are gone; a name of zero-width characters only would show as nothing.
        if (eng::IsInvisibleName(post.username))
            return s.Refuse(request, 400, "\"Username\" has no visible character");
        post.country = CleanText(body["Country"].get<std::string>(), def.maxCountryLength);
        // Board makes the same replacement, so a request with an empty country finds the players
        // posted without one.
        if (post.country.empty()) post.country = "Unknown";
        post.score = score->get<int64_t>();

        // Taken after the field checks, so a malformed post costs its address nothing.
        if (!s.TakePostToken(request.peer)) return s.Refuse(request, 429, "too many posts from this address; wait a minute");

        // Read once for both keys, so a post at the turn cannot fall between two periods. At
        // 14:59:59 UTC on the first of a month it still belongs to the previous month, one second
        // later to the new one.
        const UtcTime now = s.Now();
        post.dayKey = DayKey(now);
        post.monthKey = MonthKey(now);
        post.postedAt = now.time_since_epoch().count();
        return std::nullopt;
    }

    /// The answer to a checked post once the store has said whether it is kept.
    static ServiceResponse Recorded(RankService& s, const ScorePost& post, bool ok, const std::string& error) {
        // A failed write returns before the cache is touched, so memory never shows a score the
        // store refused. Only m_Cache takes the post: an unverified score does not change the
        // verified boards.
        if (!ok) {
            s.Log("cannot store a score: " + error);
            return Json(503, "{\"error\":\"the scores cannot be stored now\"}");
        }
        // The boards in memory take the post before it is acknowledged.
        s.m_Cache.Posted(post);
        return Json(200, "{}");
    }

    // The waiting form of a score post; HandlePostLater runs the same CheckPost and Recorded
    // around RecordLater.
    static ServiceResponse Post(RankService& s, const ServiceRequest& request, const json& body) {
        ScorePost post;
        if (std::optional<ServiceResponse> refusal = CheckPost(s, request, body, post)) return std::move(*refusal);
        std::string error;
        const bool ok = s.m_Store.Record(post, error);
        return Recorded(s, post, ok, error);
    }

    /// {"RankID":6,"Score":n} -> {"Percent":"p"}: the share of the all-time board's players whose
    /// best is below n.
    static ServiceResponse Percent(RankService& s, const ServiceRequest& request, const json& body) {
        const auto score = body.find("Score");
        // Checked before the store is asked, and before `score` is dereferenced, as the member may
        // be absent.
        if (std::string why = ScoreProblem(body, s.m_Def.maxScore); !why.empty()) return s.Refuse(request, 400, why);
        int64_t below = 0, players = 0;
        std::string error;
        if (!s.m_Store.Standing(Period::All, PeriodKey(Period::All, s.Now()), score->get<int64_t>(), below, players,
                                error)) {
            s.Log("cannot count a board: " + error);
            return Json(503, "{\"error\":\"the boards cannot be read now\"}");
        }
        return Json(200, "{\"Percent\":\"" + PercentText(below, players) + "\"}");
    }

    /// With `memoryOnly`, a request the boards in memory cannot answer gets status 0.
    static ServiceResponse Board(RankService& s, const ServiceRequest& request, const json& body, bool memoryOnly = false) {
        // Both callers have made sure that "RankID" is present, which the const operator[]
        // requires.
        const json& id = body["RankID"];
        if (!id.is_number_integer()) return s.Refuse(request, 400, "\"RankID\" must be a whole number");
        // An unsigned id is capped at 99, which is still above kPercentRankID, so one too large
        // for int64_t is refused as out of range instead of wrapping to a negative number.
        const int64_t value = id.is_number_unsigned() ? static_cast<int64_t>(std::min<uint64_t>(id.get<uint64_t>(), 99))
                                                      : id.get<int64_t>();
        const auto kind = static_cast<RankRequestType>(value);
        // The percentage is counted by the store, so it can never be answered from memory alone.
        if (value == kPercentRankID) return memoryOnly ? ServiceResponse{0, {}, {}} : Percent(s, request, body);
        if (value < 0 || value > kPercentRankID)
            return s.Refuse(request, 400, "\"RankID\" must be 0 to " + std::to_string(kPercentRankID));
        // The protocol has no request for one player's own places: an empty record.
        if (kind == RankRequestType::PersonalRank) return Json(200, "{\"Rank\":{}}");

        BoardKey key;
        key.period = PeriodOf(kind);
        key.periodKey = PeriodKey(key.period, s.Now());
        // For the other kinds "Country" is ignored and the key's country stays empty, which World
        // and KindOf take to mean a world board.
        if (kind == RankRequestType::DailyWithCountry || kind == RankRequestType::MonthWithCountry) {
            const auto country = body.find("Country");
            if (country == body.end() || !country->is_string())
                return s.Refuse(request, 400, "\"Country\" must be a string for board " + std::to_string(value));
            // Cleaned and cut exactly as in CheckPost; otherwise the key would not match the
            // country stored with the scores.
            key.country = CleanText(country->get<std::string>(), s.m_Def.maxCountryLength);
            if (key.country.empty()) key.country = "Unknown";
        }
        std::shared_ptr<const CachedBoard> board = s.World(key, memoryOnly);
        // A null board means two things: with memoryOnly, that the store has to be asked; without
        // it, that reading failed.
        if (!board && memoryOnly) return {0, {}, {}};
        if (!board) return Json(503, "{\"error\":\"the boards cannot be read now\"}");
        return Json(200, board->json);
    }
};

std::shared_ptr<const CachedBoard> RankService::World(const BoardKey& key, bool memoryOnly) {
    // Country boards list every score (the protocol's; verified boards are world boards).
    BoardCache& cache = m_Def.verifiedOnly && key.country.empty() ? m_VerifiedCache : m_Cache;
    return memoryOnly ? cache.Peek(key) : cache.Get(key);
}

ServiceResponse RankService::HandleReplay(const ServiceRequest& request) {
    if (!m_Verifier || !m_Verifier->Enabled()) return Refuse(request, 501, "this service does not check replays");
    if (request.body.size() > m_Def.maxReplayBodyBytes)
        return Refuse(request, 413, "the body is over " + std::to_string(m_Def.maxReplayBodyBytes) + " bytes");
    const json body = json::parse(request.body, nullptr, false);
    // Text that does not parse gives a discarded value, which is not an object either, so this one
    // test covers both cases.
    if (!body.is_object()) return Refuse(request, 400, "the body is not a JSON object");
    const auto user = body.find("UserID");
    const auto text = body.find("Replay");
    if (user == body.end() || !user->is_string() || user->get_ref<const std::string&>().empty() ||
        user->get_ref<const std::string&>().size() > m_Def.maxUserIdLength)
        return Refuse(request, 400, "\"UserID\" must be a player id of 1 to " + std::to_string(m_Def.maxUserIdLength) +
                                        " bytes");
    if (text == body.end() || !text->is_string()) return Refuse(request, 400, "\"Replay\" must be a string");
    // Taken before the replay is played, since playing it is the costly part; requests refused
    // above cost no token.
    if (!TakePostToken(request.peer)) return Refuse(request, 429, "too many posts from this address; wait a little");
    const VerifyResult result = m_Verifier->Verify(text->get_ref<const std::string&>());
    if (!result.ended) return Refuse(request, 422, result.why);
    const std::string& id = user->get_ref<const std::string&>();
    int boards = 0;
    std::string error;
    // Stores the score the verifier arrived at; the request carries none of its own. `boards`
    // stays 0 when the score is no best of any board, which changes the log line but not the
    // answer.
    if (!m_Store.MarkVerified(id, result.score, boards, error)) {
        Log("cannot store a verified score: " + error);
        return Json(503, "{\"error\":\"the verified score cannot be stored now\"}");
    }
    // The verified boards read again (a post only ever changes the other ones).
    m_VerifiedCache.InvalidateAll();
    // The id goes through ForLog because only its length was checked here, not its characters as
    // in CheckPost.
    Log("verified " + std::to_string(result.score) + " of " + ForLog(id) + " by its replay" +
        (boards ? "" : " (not a best of any board: no board changes)"));
    return Json(200, "{\"Verified\":true,\"Score\":" + std::to_string(result.score) + "}");
}

ServiceResponse RankService::HandleRankPost(const ServiceRequest& request) {
    if (request.body.size() > m_Def.maxBodyBytes)
        return Refuse(request, 413, "the body is over " + std::to_string(m_Def.maxBodyBytes) + " bytes");
    const json body = json::parse(request.body, nullptr, false);
    if (body.is_discarded()) return Refuse(request, 400, "the body is not JSON");
    if (!body.is_object()) return Refuse(request, 400, "the body is not a JSON object");
    // Tested before "Score", because a percentage request carries both members and would otherwise
    // be taken for a score post.
    if (body.contains("RankID")) return ServiceParts::Board(*this, request, body);
    if (body.contains("Score")) return ServiceParts::Post(*this, request, body);
    return Refuse(request, 400, "neither a score (\"Score\") nor a board (\"RankID\")");
}

std::optional<ServiceResponse> RankService::HandleFromMemory(const ServiceRequest& request) {
    // A body over the limit is passed over here without being parsed, and Handle refuses it with
    // 413.
    if (request.path != kRankPath || request.method != "POST" || request.body.size() > m_Def.maxBodyBytes) return {};
    try {
        const json body = json::parse(request.body, nullptr, false);
        if (!body.is_object() || !body.contains("RankID")) return {};
        ServiceResponse answer = ServiceParts::Board(*this, request, body, true);
        // Only status 0 sends the request on to Handle. A 4xx from Board is a finished answer,
        // already logged, and is returned as it is.
        if (answer.status == 0) return {};
        return answer;
    } catch (const std::exception&) {
        return {};  // Handle() answers it, and logs why
    }
}

bool RankService::HandlePostLater(const ServiceRequest& request, std::function<void(ServiceResponse)> done) {
    if (!m_Store.CanRecordLater() || request.path != kRankPath || request.method != "POST" ||
        request.body.size() > m_Def.maxBodyBytes)
        return false;
    ScorePost post;
    try {
        const json body = json::parse(request.body, nullptr, false);
        // The same precedence as in HandleRankPost: a body with "RankID" is not a post, even if it
        // has a "Score".
        if (!body.is_object() || body.contains("RankID") || !body.contains("Score")) return false;
        if (std::optional<ServiceResponse> refusal = ServiceParts::CheckPost(*this, request, body, post)) {
            done(std::move(*refusal));
            return true;
        }
    } catch (const std::exception&) {
        return false;  // Handle() answers it, and logs why
    }
    // The callback may run after this method has returned, so it holds its own copy of the post
    // and owns `done`. The day and month were fixed by CheckPost, so a write that finishes after a
    // turn still counts for the period in which the post came in.
    m_Store.RecordLater(post, [this, post, done = std::move(done)](bool ok, const std::string& error) {
        ServiceResponse answer;
        // A throw from Recorded becomes a 500, so that `done` still gets an answer and nothing
        // from it escapes into the store's thread.
        try {
            answer = ServiceParts::Recorded(*this, post, ok, error);
        } catch (const std::exception& e) {
            Log(std::string("error answering a post: ") + e.what());
            answer = Json(500, "{\"error\":\"internal error\"}");
        }
        done(std::move(answer));
    });
    return true;
}

// Leaves the country empty for a world board, and may wait for the store when the board is not in
// memory.
std::shared_ptr<const CachedBoard> RankService::WorldBoard(Period period) {
    BoardKey key;
    key.period = period;
    key.periodKey = PeriodKey(period, Now());
    return World(key, false);
}

ServiceResponse RankService::Page() {
    const auto day = WorldBoard(Period::Day);
    const auto month = WorldBoard(Period::Month);
    const auto all = WorldBoard(Period::All);
    // One unreadable board fails the whole page rather than showing it as empty.
    if (!day || !month || !all) return {503, "text/plain; charset=utf-8", "The boards cannot be read now.\n"};
    // PageBoards holds references only; the three shared pointers above keep the entries alive
    // until the page is rendered, even if a cache replaces a board meanwhile.
    PageBoards boards{day->entries, month->entries, all->entries};
    return {200, "text/html; charset=utf-8", RenderRankPage(boards, Now(), m_Def.pageRows)};
}

ServiceResponse RankService::Health() {
    std::string error;
    // Asks the store itself, so the check fails when the storage does, even if boards in memory
    // could still be served.
    if (!m_Store.Ping(error)) {
        Log("health check failed: " + error);
        return {503, "text/plain; charset=utf-8", "storage unavailable\n"};
    }
    return {200, "text/plain; charset=utf-8", "ok\n"};
}

}  // namespace rankd
