// Times as text: one fixed form per use, the same in every locale, milliseconds kept positive
// before 1970.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "engine/core/TimeText.h"

namespace {

using namespace std::chrono;
using eng::FormatTime;
using eng::TimeForm;

TEST(TimeText, EachFormWritesUtcInItsFixedShape) {
    // The last three digits are the milliseconds, 045, which only the IsoMillis form writes; the
    // others drop them without rounding.
    const system_clock::time_point t{milliseconds(1766563803045LL)};
    // One millisecond before the epoch has to round down to second -1 with 999 ms left. Rounding
    // toward zero would give second 0 and -1 ms.
    const system_clock::time_point before1970{milliseconds(-1)};
    struct Case {
        system_clock::time_point t;
        TimeForm form;
        std::string text;
    };
    const std::vector<Case> cases = {
        {t, TimeForm::IsoMillis, "2025-12-24T08:10:03.045Z"},
        {t, TimeForm::Iso, "2025-12-24T08:10:03Z"},
        {t, TimeForm::FileStamp, "20251224-081003"},
        {t, TimeForm::CommonLog, "[24/Dec/2025:08:10:03 +0000]"},
        {system_clock::time_point{}, TimeForm::IsoMillis, "1970-01-01T00:00:00.000Z"},
        {before1970, TimeForm::IsoMillis, "1969-12-31T23:59:59.999Z"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatTime(c.t, c.form), c.text);
}

TEST(TimeText, LocalTimeHasNoZoneLetter) {
    const std::string text = FormatTime(system_clock::now(), TimeForm::Iso, eng::TimeZone::Local);
    // Ten characters of date, the T and eight of time. The test checks the shape and not the hour,
    // because that depends on the zone of the machine.
    ASSERT_EQ(text.size(), 19u) << text;
    EXPECT_NE(text.back(), 'Z');
}

}  // namespace
