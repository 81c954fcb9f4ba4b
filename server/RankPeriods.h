#pragma once
// The periods of the boards. A day runs from 15:00 UTC to 15:00 UTC the next day, and a month from
// 15:00 UTC on its first day to 15:00 UTC on the first of the next month: the same instants at
// which the game empties the player's own daily and monthly lists.
#include <chrono>
#include <cstdint>
#include <string>

namespace rankd {

using UtcTime = std::chrono::sys_seconds;

/// Which best a board ranks.
enum class Period : int {
    Day = 0,    ///< today's best
    Month = 1,  ///< this month's best
    All = 2,    ///< best ever
};

/// The hour of UTC at which days and months turn.
inline constexpr std::chrono::hours kTurnHour{15};

/// Days since 1970-01-01 of the day period holding `t`.
[[nodiscard]] int32_t DayKey(UtcTime t);
/// year * 12 + month - 1 of the month period holding `t`.
[[nodiscard]] int32_t MonthKey(UtcTime t);
/// The key of `period` at `t`; 0 for All.
[[nodiscard]] int32_t PeriodKey(Period period, UtcTime t);
/// When the period of `period` holding `t` ends (the next turn after `t`); nothing sensible for All.
[[nodiscard]] UtcTime PeriodEnd(Period period, UtcTime t);
/// "day", "month", "all".
[[nodiscard]] const char* PeriodName(Period period);

}  // namespace rankd
