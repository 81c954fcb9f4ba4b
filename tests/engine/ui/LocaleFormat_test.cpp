// Numbers, percentages and countdowns as each of the game's languages writes them.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "engine/ui/LocaleFormat.h"

using namespace std::chrono;

namespace {
constexpr const char* kNnbsp = "\u202F";  // narrow no-break space: French digit groups and units
}

TEST(LocaleFormat, NumbersAndPercentagesFollowTheLanguage) {
    struct Case {
        const char* language;
        std::string percent;  ///< 0.51 %
        std::string whole;    ///< 12345
    };
    // Grouping and percent sign vary separately: French puts U+202F inside 12345 but U+00A0 before
    // the sign, while Portuguese uses a comma for decimals and no space at all. The French row
    // starts from a std::string because + cannot join two char pointers.
    const Case cases[] = {
        {"en", "0.51%", "12,345"},
        {"fr", "0,51\u00A0%", std::string("12") + kNnbsp + "345"},
        {"de", "0,51\u00A0%", "12.345"},
        {"es", "0,51\u00A0%", "12.345"},
        {"pt", "0,51%", "12.345"},
        {"ru", "0,51\u00A0%", "12\u00A0345"},
        {"id", "0,51%", "12.345"},
        {"vi", "0,51%", "12.345"},
        {"ja", "0.51%", "12,345"},
        {"zh-cn", "0.51%", "12,345"},
        {"th", "0.51%", "12,345"},
    };
    for (const Case& c : cases) {
        // The value is already a percentage, not a fraction: 0.51 reads 0.51%, not 51%.
        EXPECT_EQ(eng::FormatPercent(0.51, 2, c.language), c.percent) << c.language;
        EXPECT_EQ(eng::FormatInteger(12345, c.language), c.whole) << c.language;
    }
    // Whole percentages carry no decimals; more decimals than asked for are rounded.
    EXPECT_EQ(eng::FormatPercent(99, 2, "en"), "99%");
    EXPECT_EQ(eng::FormatPercent(12.3456, 2, "en"), "12.35%");
    // NaN has no digits to show, so it must read as zero rather than reach the player as text.
    EXPECT_EQ(eng::FormatPercent(std::nan(""), 2, "en"), "0%");
}

TEST(LocaleFormat, CountdownsReadAsDaysHoursAndMinutesInWords) {
    // Two units at most are expected, the largest first, and the rest is cut off: 29 d 4 h 28 min
    // 59 s reads as days and hours, and without the days as 4 hr, 28 min, the 59 seconds not
    // rounding up to 29.
    const seconds month = days{29} + hours{4} + minutes{28} + seconds{59};
    const seconds day = hours{4} + minutes{28} + seconds{59};
    struct Case {
        const char* language;
        const char* month;
        const char* day;
    };
    const Case cases[] = {
        {"en", "29 days, 4 hr", "4 hr, 28 min"},
        {"fr", "29\u202Fj et 4\u202Fh", "4\u202Fh et 28\u00A0min"},  // a number never parts from its unit
        {"de", "29 Tg., 4 Std.", "4 Std., 28 Min."},
        {"ja", "29 日 4 時間", "4 時間 28 分"},
        {"zh-cn", "29天4小时", "4小时28分钟"},
        {"th", "29 วัน 4 ชม.", "4 ชม. 28 นาที"},
        {"ru", "29 дн. 4 ч", "4 ч 28 мин"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(eng::FormatCountdown(month, c.language), c.month) << c.language;
        EXPECT_EQ(eng::FormatCountdown(day, c.language), c.day) << c.language;
    }
    // Under an hour a single unit is left, still cut and not rounded: one second short of an hour
    // stays at 59 min.
    EXPECT_EQ(eng::FormatCountdown(minutes{59} + seconds{59}, "en"), "59 min");
    EXPECT_EQ(eng::FormatCountdown(seconds{30}, "en"), "0 min");
    EXPECT_EQ(eng::FormatCountdown(-hours{5}, "en"), "0 min") << "a clock put back never reads negative";
}
