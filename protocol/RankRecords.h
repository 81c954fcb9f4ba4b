#pragma once
// The leaderboard service's boards: their kinds, the records its answers map onto, and the mapping.
//
// Every field is a text (scores and ranks are decimal numbers carried as strings); a field the
// answer leaves out, or sends as null, is empty. Field names are the JSON keys, case included.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// The boards; the value is also the number sent as "RankID".
enum class RankRequestType : int32_t {
    PersonalRank = 0,              ///< the player's own ranks -> PersonalAllRankData
    DailyWithCountry = 1,          ///< today, one country -> ServerCountryRankData_Daily
    MonthWithCountry = 2,          ///< this month, one country -> ServerCountryRankData_Month
    DailyWithAllServer = 3,        ///< today, world-wide -> ServerAllRankData_Daily
    MonthWithAllServer = 4,        ///< this month, world-wide -> ServerAllRankData_Month
    HistoryBestWithAllServer = 5,  ///< all time, world-wide -> ServerAllRankData_HistoryBest
};

/// The enumeration name ("DailyWithAllServer"); "RankRequestType(9)" for a value outside it.
[[nodiscard]] std::string ToString(RankRequestType kind);
/// True for the six kinds above.
[[nodiscard]] bool IsKnownRankRequestType(RankRequestType kind);

/// Base of every board record.
struct ServerRankData {
    virtual ~ServerRankData() = default;
};

/// One player on a board.
struct UserCommonRankData {
    std::string UserID;
    std::string Username;
    std::string Country;  ///< the language name the player's posts carried
    bool operator==(const UserCommonRankData&) const = default;
};

struct OneUserScoreData_Daily : UserCommonRankData {
    std::string Day_Score;
    bool operator==(const OneUserScoreData_Daily&) const = default;
};
struct OneUserScoreData_Month : UserCommonRankData {
    std::string Month_Score;
    bool operator==(const OneUserScoreData_Month&) const = default;
};
struct OneUserScoreData_HistoryBest : UserCommonRankData {
    std::string History_Score;
    bool operator==(const OneUserScoreData_HistoryBest&) const = default;
};

// A board's `Rank` list is in display order: entry 0 is place 1.
struct ServerAllRankData_Daily : ServerRankData {
    std::vector<OneUserScoreData_Daily> Rank;
};
struct ServerCountryRankData_Daily : ServerRankData {
    std::vector<OneUserScoreData_Daily> Rank;
};
struct ServerAllRankData_Month : ServerRankData {
    std::vector<OneUserScoreData_Month> Rank;
};
struct ServerCountryRankData_Month : ServerRankData {
    std::vector<OneUserScoreData_Month> Rank;
};
struct ServerAllRankData_HistoryBest : ServerRankData {
    std::vector<OneUserScoreData_HistoryBest> Rank;
};

/// The player's own places; a rank of "0" means not within the first 500 of that board.
struct ServerUserRankData {
    std::string UserID;
    std::string Username;
    std::string Country;
    std::string RankHistory;
    std::string RankDay;
    std::string RankMonth;
    std::string History_Score;
    std::string Month_Score;
    std::string Day_Score;
    std::string Score;
    bool operator==(const ServerUserRankData&) const = default;
};

struct PersonalAllRankData : ServerRankData {
    std::optional<ServerUserRankData> Rank;  ///< nothing when the answer had none
};

/// A board as the client hands it on: the record of its kind, or nullptr for nothing.
using RankRecord = std::shared_ptr<const ServerRankData>;

/// Maps the answer `text` of a board request of `kind` onto the record of that kind.
///
/// The answer must be one JSON object. Its "Rank" is an array of entry objects (kinds 1 to 5) or one
/// object (kind 0); a missing or null "Rank" gives an empty board. Keys are matched exactly and keys
/// that match no field are skipped, at any level. Every field must be a string or null: any other
/// JSON type, like any JSON syntax error, rejects the whole answer. A null entry in the list stays
/// in its place as an entry with every field empty.
///
/// Returns nullptr and the reason in `error` when the answer is rejected.
[[nodiscard]] std::shared_ptr<ServerRankData> ParseRankResponse(RankRequestType kind, std::string_view text,
                                                                std::string& error);
