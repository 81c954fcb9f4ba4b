#pragma once
// The player's personal boards (best scores of today, this month and all time) and their stored
// form under the prefs key "playerData".
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

/// A UTC wall-clock instant, to the second.
using RankUtcTime = std::chrono::sys_seconds;

/// 1980-01-01 00:00:00, the reset instants of a fresh record: in the past, so the first check resets.
inline constexpr RankUtcTime kInitialRefreshTime =
    std::chrono::sys_days{std::chrono::year{1980} / std::chrono::January / 1} + std::chrono::seconds{0};

/// The personal record. Score lists hold decimal strings, highest first, at most 10.
struct PlayerData {
    RankUtcTime nextRefeshRankTime_Daily_Personal_UTC = kInitialRefreshTime;  ///< next daily reset
    RankUtcTime nextRefeshRankTime_Month_Personal_UTC = kInitialRefreshTime;  ///< next monthly reset
    std::vector<std::string> rankData_Daily_Personal;   ///< today's best scores
    std::vector<std::string> rankData_Month_Personal;   ///< this month's best scores
    std::vector<std::string> rankData_All_Personal;     ///< all-time best scores, never reset
    bool operator==(const PlayerData&) const = default;
};

/// How many scores a personal list keeps.
inline constexpr size_t kPersonalListSize = 10;

/// "MM/dd/yyyy HH:mm:ss" ("01/01/1980 00:00:00"), no time zone mark.
[[nodiscard]] std::string FormatRankDateTime(RankUtcTime time);
/// The instant of a text in exactly the form above, with a real date and time; nothing otherwise.
[[nodiscard]] std::optional<RankUtcTime> ParseRankDateTime(std::string_view text);

/// The stored form: one compact JSON object with the five members in declaration order, the dates
/// as strings of the form above and the lists as arrays of strings.
[[nodiscard]] std::string PlayerDataToJson(const PlayerData& data);

/// What reading a stored value gave.
struct PlayerDataRead {
    PlayerData data;       ///< the record; the initial one for an empty or unreadable value
    std::string problem;   ///< empty when the value was empty or read cleanly; else what was wrong
};
/// Reads a stored value. An empty value gives a fresh record. A value that is not a JSON object
/// gives a fresh record and a problem. In an object, a member that is missing keeps its initial
/// value; one of the wrong form keeps its initial value and is named in the problem; a score that is
/// not the decimal form of a number 0..2147483647 is dropped (a problem too). The lists come back
/// highest first, and a list of more than 10 keeps its 10 highest (a problem too). Unknown members
/// are ignored.
[[nodiscard]] PlayerDataRead PlayerDataFromJson(std::string_view text);

/// Adds `score` to a personal list: appended while the list has fewer than 10 entries, else it takes
/// the place of the lowest entry if it is higher; then the list is sorted highest first. An entry
/// that is not a number counts as lower than any score.
void UpdateScoreList(std::vector<std::string>& list, int32_t score);
