/*
 * Turns the text of a leaderboard answer into the record type of the requested board kind.
 * ParseRankResponse picks the type; for the five list boards ParseBoard converts rows during
 * parsing, and when it yields no board, ReadBoard applies the remaining rules to the parsed tree.
 * The personal record is read from a complete tree by ReadPersonal. All of them end in ReadField,
 * and a mismatch anywhere is thrown as MappingError, which ParseRankResponse turns into the error
 * text.
 */
#include "protocol/RankRecords.h"

#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

/// Why an answer does not fit its record; caught at the edge of ParseRankResponse.
struct MappingError {
    std::string message;
};

const char* TypeName(const json& value) {
    return value.type_name();
}

// Leaves `out` untouched when the key is missing or null, so the result is empty only because
// callers pass fields of a freshly created entry. The path serves the error text alone.
void ReadField(const json& object, const char* key, std::string& out, const std::string& path) {
    const auto it = object.find(key);
    if (it == object.end() || it->is_null()) return;
    if (!it->is_string())
        throw MappingError{"unexpected JSON " + std::string(TypeName(*it)) + " at '" + path + "." + key +
                           "': a string or null was expected"};
    out = it->get_ref<const std::string&>();
}

void ReadCommon(const json& object, UserCommonRankData& entry, const std::string& path) {
    ReadField(object, "UserID", entry.UserID, path);
    ReadField(object, "Username", entry.Username, path);
    ReadField(object, "Country", entry.Country, path);
}

// Overloads let ReadRow, one template for all boards, pick the score key from the entry type at
// compile time. A new entry type needs its own overload here.
void ReadScore(const json& object, OneUserScoreData_Daily& entry, const std::string& path) {
    ReadField(object, "Day_Score", entry.Day_Score, path);
}
void ReadScore(const json& object, OneUserScoreData_Month& entry, const std::string& path) {
    ReadField(object, "Month_Score", entry.Month_Score, path);
}
void ReadScore(const json& object, OneUserScoreData_HistoryBest& entry, const std::string& path) {
    ReadField(object, "History_Score", entry.History_Score, path);
}

/// One row of a board's "Rank" array into `entry` (a null row stays empty).
template <class Entry>
void ReadRow(const json& item, Entry& entry, size_t index) {
    // Returning early keeps the entry the caller has already appended, so later rows do not move
    // up a place.
    if (item.is_null()) return;
    const std::string path = "Rank[" + std::to_string(index) + "]";
    if (!item.is_object())
        throw MappingError{"unexpected JSON " + std::string(TypeName(item)) + " at '" + path + "': an object was expected"};
    ReadCommon(item, entry, path);
    ReadScore(item, entry, path);
}

/// The "Rank" member of `top`, or nullptr when it is missing or null.
const json* RankMember(const json& top) {
    const auto it = top.find("Rank");
    if (it == top.end() || it->is_null()) return nullptr;
    return &*it;
}

// Works on the finished tree after ParseBoard has returned nullptr. A missing or null "Rank"
// yields an empty board, while a string, number or object there rejects the answer.
template <class Board>
std::shared_ptr<ServerRankData> ReadBoard(const json& top) {
    auto board = std::make_shared<Board>();
    const json* rank = RankMember(top);
    if (!rank) return board;
    if (!rank->is_array())
        throw MappingError{"unexpected JSON " + std::string(TypeName(*rank)) + " at 'Rank': an array was expected"};
    board->Rank.reserve(rank->size());
    for (size_t i = 0; i < rank->size(); ++i) ReadRow((*rank)[i], board->Rank.emplace_back(), i);
    return board;
}

/// A board read as it is parsed: each row of the top-level "Rank" array becomes its entry the
/// moment its object closes and leaves the document, so a board of tens of thousands of rows never
/// exists as a whole JSON tree beside its records (a tree is ten times the text).
template <class Board>
std::shared_ptr<ServerRankData> ParseBoard(std::string_view text, json& top) {
    auto board = std::make_shared<Board>();
    std::string topKey;
    bool inRank = false, rankWasArray = false;
    // The callback sees the top-level keys, and the start and end of their values, at depth 1; the
    // elements of the "Rank" array come at depth 2. Fields inside a row lie deeper and are passed
    // through, so the row is complete when its object_end arrives.
    const json::parser_callback_t read = [&](int depth, json::parse_event_t event, json& parsed) {
        if (depth == 1) {
            // Remembered because the later events for the value do not carry the key it belongs
            // to.
            if (event == json::parse_event_t::key) topKey = parsed.get<std::string>();
            if (event == json::parse_event_t::array_start && topKey == "Rank") {
                board->Rank.clear();  // a later "Rank" wins, as in a tree
                inRank = rankWasArray = true;
            }
            if (event == json::parse_event_t::array_end) inRank = false;
            if (topKey == "Rank" && (event == json::parse_event_t::value || event == json::parse_event_t::object_end))
                rankWasArray = false;  // a later "Rank" that is no array
            return true;
        }
        if (!inRank || depth != 2) return true;
        // A scalar or null row arrives as a value event and a nested array as array_end. Handling
        // them here as well lets ReadRow keep the null and reject the others, as it would for a
        // tree.
        if (event == json::parse_event_t::object_end || event == json::parse_event_t::value ||
            event == json::parse_event_t::array_end) {
            // Taken before emplace_back, so it is the row's own zero-based place: with two rows
            // stored, a numeric Day_Score in the next is reported at 'Rank[2].Day_Score'.
            const size_t index = board->Rank.size();
            ReadRow(parsed, board->Rank.emplace_back(), index);
            return false;  // read: it leaves the tree
        }
        return true;
    };
    top = json::parse(text.begin(), text.end(), read);
    // With a "Rank" array followed by "Rank": null, the flag is false again and the rows collected
    // so far are dropped with `board`; `top` still holds the null for ReadBoard to judge.
    if (!top.is_object() || !rankWasArray) return nullptr;  // the whole-tree rules decide
    return board;
}

std::shared_ptr<ServerRankData> ReadPersonal(const json& top) {
    auto record = std::make_shared<PersonalAllRankData>();
    const json* rank = RankMember(top);
    if (!rank) return record;
    if (!rank->is_object())
        throw MappingError{"unexpected JSON " + std::string(TypeName(*rank)) + " at 'Rank': an object was expected"};
    // Created before any field is read, so an empty "Rank" object gives a present record with
    // empty texts, unlike a missing or null one, which leaves the optional unset.
    ServerUserRankData& own = record->Rank.emplace();
    const std::string path = "Rank";
    ReadField(*rank, "UserID", own.UserID, path);
    ReadField(*rank, "Username", own.Username, path);
    ReadField(*rank, "Country", own.Country, path);
    ReadField(*rank, "RankHistory", own.RankHistory, path);
    ReadField(*rank, "RankDay", own.RankDay, path);
    ReadField(*rank, "RankMonth", own.RankMonth, path);
    ReadField(*rank, "History_Score", own.History_Score, path);
    ReadField(*rank, "Month_Score", own.Month_Score, path);
    ReadField(*rank, "Day_Score", own.Day_Score, path);
    ReadField(*rank, "Score", own.Score, path);
    return record;
}

}  // namespace

std::string ToString(RankRequestType kind) {
    switch (kind) {
        case RankRequestType::PersonalRank: return "PersonalRank";
        case RankRequestType::DailyWithCountry: return "DailyWithCountry";
        case RankRequestType::MonthWithCountry: return "MonthWithCountry";
        case RankRequestType::DailyWithAllServer: return "DailyWithAllServer";
        case RankRequestType::MonthWithAllServer: return "MonthWithAllServer";
        case RankRequestType::HistoryBestWithAllServer: return "HistoryBestWithAllServer";
    }
    // Reached by numbers cast to the enumeration that match no case, so that error texts can still
    // name them.
    return "RankRequestType(" + std::to_string(static_cast<int32_t>(kind)) + ")";
}

// Relies on the kinds being numbered 0 to 5 without gaps. A new kind needs this range, ToString
// and both switches in ParseRankResponse extended together.
bool IsKnownRankRequestType(RankRequestType kind) {
    const auto value = static_cast<int32_t>(kind);
    return value >= 0 && value <= 5;
}

// Parses first and maps second, so for a kind outside the enumeration a syntax error is reported
// ahead of the missing record. `error` is cleared at the start and stays empty on success; each
// path that returns nullptr fills it.
std::shared_ptr<ServerRankData> ParseRankResponse(RankRequestType kind, std::string_view text, std::string& error) {
    error.clear();
    try {
        json top;
        std::shared_ptr<ServerRankData> streamed;
        switch (kind) {
            case RankRequestType::DailyWithCountry: streamed = ParseBoard<ServerCountryRankData_Daily>(text, top); break;
            case RankRequestType::MonthWithCountry: streamed = ParseBoard<ServerCountryRankData_Month>(text, top); break;
            case RankRequestType::DailyWithAllServer: streamed = ParseBoard<ServerAllRankData_Daily>(text, top); break;
            case RankRequestType::MonthWithAllServer: streamed = ParseBoard<ServerAllRankData_Month>(text, top); break;
            case RankRequestType::HistoryBestWithAllServer:
                streamed = ParseBoard<ServerAllRankData_HistoryBest>(text, top);
                break;
            default: top = json::parse(text.begin(), text.end()); break;  // the personal record, or no kind
        }
        // Has to come before the readers below, which look up "Rank" in `top` as an object. An
        // answer such as [] stops here with a message naming the type found.
        if (!top.is_object()) {
            error = "unexpected JSON " + std::string(TypeName(top)) + " at the top level: an object was expected";
            return nullptr;
        }
        // Set only when the last "Rank" was an array; its rows are already out of `top`, so
        // reading the board from the tree would lose them.
        if (streamed) return streamed;
        switch (kind) {
            case RankRequestType::PersonalRank: return ReadPersonal(top);
            case RankRequestType::DailyWithCountry: return ReadBoard<ServerCountryRankData_Daily>(top);
            case RankRequestType::MonthWithCountry: return ReadBoard<ServerCountryRankData_Month>(top);
            case RankRequestType::DailyWithAllServer: return ReadBoard<ServerAllRankData_Daily>(top);
            case RankRequestType::MonthWithAllServer: return ReadBoard<ServerAllRankData_Month>(top);
            case RankRequestType::HistoryBestWithAllServer: return ReadBoard<ServerAllRankData_HistoryBest>(top);
        }
        error = "no record for the board kind " + ToString(kind);
    } catch (const MappingError& e) {
        // Also catches what ReadRow throws from inside the parser callback, which ends the parse
        // at the first bad row.
        error = e.message;
    } catch (const json::exception& e) {
        error = e.what();
    } catch (const std::bad_alloc&) {
        error = "the answer is too large to read";
    }
    return nullptr;
}
