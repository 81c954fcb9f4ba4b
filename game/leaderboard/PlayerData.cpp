/*
 * Keeps the personal score lists and their refresh times, and turns them into JSON and back.
 * Reading is tolerant: a bad field is described in `problem` and keeps its default or loses only
 * its bad entries, while the rest is still loaded. Scores are stored as text but compared as
 * numbers through ScoreValue, which the sorting, the reading and the updating all rely on.
 */
#include "game/leaderboard/PlayerData.h"

#include <algorithm>
#include <cstdio>   // Required for: snprintf()

#include <nlohmann/json.hpp>

#include "protocol/AsciiJsonWriter.h"

namespace {

using nlohmann::json;
using namespace std::chrono;

constexpr const char* kDailyTime = "nextRefeshRankTime_Daily_Personal_UTC";
constexpr const char* kMonthTime = "nextRefeshRankTime_Month_Personal_UTC";
constexpr const char* kDailyList = "rankData_Daily_Personal";
constexpr const char* kMonthList = "rankData_Month_Personal";
constexpr const char* kAllList = "rankData_All_Personal";

/// The value of a canonical score text ("0", "125"), or -1.
int64_t ScoreValue(std::string_view text) {
    // Ten digits are enough for INT32_MAX (2147483647), and the limit also keeps the sum below
    // from overflowing int64.
    if (text.empty() || text.size() > 10) return -1;
    // One spelling per score: "0" passes, "007" does not.
    if (text.size() > 1 && text.front() == '0') return -1;
    int64_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    // Ten digits can still be too many: 2147483648 gives -1.
    return value <= INT32_MAX ? value : -1;
}

// Compares values, not text, so "125" comes before "95". Texts that are not scores count as -1 and
// go last.
void SortHighestFirst(std::vector<std::string>& list) {
    std::stable_sort(list.begin(), list.end(),
                     [](const std::string& a, const std::string& b) { return ScoreValue(a) > ScoreValue(b); });
}

void AddProblem(std::string& problems, const std::string& text) {
    if (!problems.empty()) problems += "; ";
    problems += text;
}

// A missing key leaves `out` alone silently; a value of another type, null included, or an
// unreadable date leaves it alone and is reported.
void ReadTime(const json& top, const char* key, RankUtcTime& out, std::string& problems) {
    const auto it = top.find(key);
    if (it == top.end()) return;
    if (it->is_string()) {
        if (auto time = ParseRankDateTime(it->get_ref<const std::string&>())) {
            out = *time;
            return;
        }
    }
    AddProblem(problems, std::string(key) + " is not a date of the form MM/dd/yyyy HH:mm:ss");
}

// A missing or null list counts as empty and is not a problem.
void ReadList(const json& top, const char* key, std::vector<std::string>& out, std::string& problems) {
    const auto it = top.find(key);
    if (it == top.end() || it->is_null()) return;
    if (!it->is_array()) {
        AddProblem(problems, std::string(key) + " is not a list");
        return;
    }
    size_t dropped = 0;
    for (const json& item : *it) {
        // Scores must be JSON strings: "125" is kept, the number 125 is dropped and counted.
        if (item.is_string() && ScoreValue(item.get_ref<const std::string&>()) >= 0)
            out.push_back(item.get<std::string>());
        else
            ++dropped;
    }
    if (dropped > 0) AddProblem(problems, std::string(key) + ": " + std::to_string(dropped) + " entries are not scores");
    // Sorting has to come before the cut below, or high scores late in the list would be lost.
    SortHighestFirst(out);
    if (out.size() > kPersonalListSize) {
        AddProblem(problems, std::string(key) + " holds " + std::to_string(out.size()) + " scores; the 10 highest are kept");
        out.resize(kPersonalListSize);
    }
}

// The caller must make sure that `at` + 1 lies inside the text; ParseRankDateTime does so by
// checking the length first.
bool TwoDigits(std::string_view text, size_t at, int& out) {
    const char a = text[at], b = text[at + 1];
    if (a < '0' || a > '9' || b < '0' || b > '9') return false;
    out = (a - '0') * 10 + (b - '0');
    return true;
}

}  // namespace

std::string FormatRankDateTime(RankUtcTime time) {
    // Rounds down, not towards zero, so a time before 1970 keeps a positive clock part: one second
    // before the epoch is 12/31/1969 23:59:59.
    const sys_days day = floor<days>(time);
    const year_month_day ymd{day};
    const hh_mm_ss<seconds> clock{time - day};
    char text[40];
    std::snprintf(text, sizeof text, "%02u/%02u/%04d %02d:%02d:%02d", static_cast<unsigned>(ymd.month()),
                  static_cast<unsigned>(ymd.day()), static_cast<int>(ymd.year()), static_cast<int>(clock.hours().count()),
                  static_cast<int>(clock.minutes().count()), static_cast<int>(clock.seconds().count()));
    return text;
}

std::optional<RankUtcTime> ParseRankDateTime(std::string_view text) {
    // MM/dd/yyyy HH:mm:ss
    if (text.size() != 19 || text[2] != '/' || text[5] != '/' || text[10] != ' ' || text[13] != ':' || text[16] != ':')
        return std::nullopt;
    int month = 0, day = 0, yearHigh = 0, yearLow = 0, hour = 0, minute = 0, second = 0;
    if (!TwoDigits(text, 0, month) || !TwoDigits(text, 3, day) || !TwoDigits(text, 6, yearHigh) ||
        !TwoDigits(text, 8, yearLow) || !TwoDigits(text, 11, hour) || !TwoDigits(text, 14, minute) ||
        !TwoDigits(text, 17, second))
        return std::nullopt;
    // The year is read as two pairs: "2024" gives 20 * 100 + 24.
    const year_month_day ymd{year{yearHigh * 100 + yearLow}, std::chrono::month{static_cast<unsigned>(month)},
                             std::chrono::day{static_cast<unsigned>(day)}};
    // ok() refuses days the calendar lacks, such as 02/30 or month 13; hour 24 and second 60 are
    // refused as well.
    if (!ymd.ok() || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return sys_days{ymd} + hours{hour} + minutes{minute} + seconds{second};
}

// Writes under the same key constants that PlayerDataFromJson looks up, so a renamed key would
// make older saved values read as missing.
std::string PlayerDataToJson(const PlayerData& data) {
    AsciiJsonWriter w;
    const auto list = [&w](const char* key, const std::vector<std::string>& scores) {
        w.Key(key);
        w.BeginArray();
        for (const std::string& s : scores) w.String(s);
        w.EndArray();
    };
    w.BeginObject();
    w.Key(kDailyTime);
    w.String(FormatRankDateTime(data.nextRefeshRankTime_Daily_Personal_UTC));
    w.Key(kMonthTime);
    w.String(FormatRankDateTime(data.nextRefeshRankTime_Month_Personal_UTC));
    list(kDailyList, data.rankData_Daily_Personal);
    list(kMonthList, data.rankData_Month_Personal);
    list(kAllList, data.rankData_All_Personal);
    w.EndObject();
    return w.Text();
}

PlayerDataRead PlayerDataFromJson(std::string_view text) {
    PlayerDataRead read;
    // Empty text means nothing is saved yet: defaults, with no problem reported.
    if (text.empty()) return read;
    json top;
    try {
        top = json::parse(text.begin(), text.end());
    } catch (const json::exception& e) {
        read.problem = std::string("not JSON: ") + e.what();
        return read;
    } catch (const std::bad_alloc&) {
        read.problem = "too large to read";
        return read;
    }
    if (!top.is_object()) {
        read.problem = std::string("a JSON ") + top.type_name() + " where an object was expected";
        return read;
    }
    // The fields are read independently and their problems are joined with "; ", so one damaged
    // list does not cost the others.
    ReadTime(top, kDailyTime, read.data.nextRefeshRankTime_Daily_Personal_UTC, read.problem);
    ReadTime(top, kMonthTime, read.data.nextRefeshRankTime_Month_Personal_UTC, read.problem);
    ReadList(top, kDailyList, read.data.rankData_Daily_Personal, read.problem);
    ReadList(top, kMonthList, read.data.rankData_Month_Personal, read.problem);
    ReadList(top, kAllList, read.data.rankData_All_Personal, read.problem);
    return read;
}

void UpdateScoreList(std::vector<std::string>& list, int32_t score) {
    // A list with room takes the score whatever its value, duplicates included.
    if (list.size() < kPersonalListSize) {
        list.push_back(std::to_string(score));
    } else {
        auto lowest = std::min_element(list.begin(), list.end(), [](const std::string& a, const std::string& b) {
            return ScoreValue(a) < ScoreValue(b);
        });
        // A full list changes only for a strictly higher score: with 40 as the lowest, another 40
        // is ignored and 41 replaces it.
        if (score > ScoreValue(*lowest)) *lowest = std::to_string(score);
    }
    // The new score sits at the end or in the place of the lowest one, so the order has to be
    // restored.
    SortHighestFirst(list);
}
