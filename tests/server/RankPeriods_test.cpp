// The periods turn at 15:00 UTC: a day from 15:00 to 15:00, a month from 15:00 on its first day.
#include <gtest/gtest.h>

#include "server/RankPeriods.h"

namespace {

using namespace std::chrono;

// Most cases sit on a turn or one second before it, since an off-by-one shows nowhere else. A key
// names the period by its start: at 14:59:59 on 31 January the day is still the 30th's.
TEST(RankPeriods, TurnAt15UtcOnTheDayAndOnTheFirstOfTheMonth) {
    auto at = [](year_month_day d, int h, int m, int s) { return sys_days{d} + hours{h} + minutes{m} + seconds{s}; };
    const auto jan31 = year{2026} / January / 31, feb1 = year{2026} / February / 1, dec31 = year{2025} / December / 31;
    // Days since 1970-01-01; 31 January 2026 is 20484.
    const int32_t dayJan31 = static_cast<int32_t>(sys_days{jan31}.time_since_epoch().count());
    struct Case {
        rankd::UtcTime t;
        int32_t day;
        int32_t month;
        rankd::UtcTime dayEnd;
    };
    // Months count as year * 12 + month from 0, so December 2025 is 24311 and January 2026 is
    // 24312, with no jump at the year's end.
    const Case cases[] = {
        {at(jan31, 14, 59, 59), dayJan31 - 1, 2026 * 12 + 0, at(jan31, 15, 0, 0)},
        {at(jan31, 15, 0, 0), dayJan31, 2026 * 12 + 0, at(feb1, 15, 0, 0)},
        {at(feb1, 14, 59, 59), dayJan31, 2026 * 12 + 0, at(feb1, 15, 0, 0)},
        {at(feb1, 15, 0, 0), dayJan31 + 1, 2026 * 12 + 1, at(feb1 + months{0}, 15, 0, 0) + days{1}},
        // The year turns with the month, on the 1st at 15:00.
        {at(year{2026} / January / 1, 14, 0, 0), dayJan31 - 31, 2025 * 12 + 11, at(year{2026} / January / 1, 15, 0, 0)},
        {at(dec31, 23, 0, 0), dayJan31 - 31, 2025 * 12 + 11, at(year{2026} / January / 1, 15, 0, 0)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(rankd::DayKey(c.t), c.day) << c.t.time_since_epoch().count();
        EXPECT_EQ(rankd::MonthKey(c.t), c.month) << c.t.time_since_epoch().count();
        EXPECT_EQ(rankd::PeriodEnd(rankd::Period::Day, c.t), c.dayEnd) << c.t.time_since_epoch().count();
    }
    // An hour before the turn January still has its end ahead; at the turn itself the answer is
    // already March's, so an end belongs to the next period.
    EXPECT_EQ(rankd::PeriodEnd(rankd::Period::Month, at(feb1, 14, 0, 0)), at(feb1, 15, 0, 0));
    EXPECT_EQ(rankd::PeriodEnd(rankd::Period::Month, at(feb1, 15, 0, 0)), at(year{2026} / March / 1, 15, 0, 0));
}

}  // namespace
