/*
 * Turns an instant into the keys and end times of board periods by moving it back kTurnHour, doing
 * plain UTC calendar arithmetic on the shifted day, and adding the hours again for an end time.
 */
#include "server/RankPeriods.h"

namespace rankd {

using namespace std::chrono;

namespace {
/// The instant shifted so that a period starts at midnight.
sys_days ShiftedDay(UtcTime t) { return floor<days>(t - kTurnHour); }
}  // namespace

int32_t DayKey(UtcTime t) { return static_cast<int32_t>(ShiftedDay(t).time_since_epoch().count()); }

// On 1 March 2024 at 14:59 the shifted day is still 29 February, so the key is 2024 * 12 + 2 - 1 =
// 24289; a minute later it is 24290.
int32_t MonthKey(UtcTime t) {
    const year_month_day ymd{ShiftedDay(t)};
    return static_cast<int32_t>(int(ymd.year()) * 12 + static_cast<int>(unsigned(ymd.month())) - 1);
}

int32_t PeriodKey(Period period, UtcTime t) {
    switch (period) {
        case Period::Day: return DayKey(t);
        case Period::Month: return MonthKey(t);
        case Period::All: return 0;
    }
    return 0;
}

UtcTime PeriodEnd(Period period, UtcTime t) {
    const sys_days day = ShiftedDay(t);
    if (period == Period::Month) {
        const year_month_day ymd{day};
        // Adding a month to a year_month carries December into January of the next year.
        const year_month next = ymd.year() / ymd.month() + months{1};
        return sys_days{next / 1} + kTurnHour;
    }
    return day + days{1} + kTurnHour;
}

const char* PeriodName(Period period) {
    switch (period) {
        case Period::Day: return "day";
        case Period::Month: return "month";
        case Period::All: return "all";
    }
    return "?";
}

}  // namespace rankd
