/*
 * Turns a time point into text in one pass. The time is split into whole seconds and milliseconds,
 * the seconds are broken into calendar fields in UTC or local time, and the chosen form prints
 * those fields into a stack buffer that is returned as a string. Only IsoMillis prints the
 * milliseconds; the other forms drop them.
 */
#include "engine/core/TimeText.h"

#include <cstdio>
#include <ctime>

namespace eng {

std::string FormatTime(std::chrono::system_clock::time_point t, TimeForm form, TimeZone zone) {
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(t.time_since_epoch()).count();
    // Whole seconds rounded down, so a time before 1970 keeps its milliseconds positive.
    auto seconds = static_cast<std::time_t>(ms / 1000);
    int millis = static_cast<int>(ms % 1000);
    // Division truncates toward zero, so -250 ms gives 0 seconds and -250 here; the correction
    // makes that -1 second and 750 ms.
    if (millis < 0) {
        millis += 1000;
        --seconds;
    }
    std::tm tm{};
#if defined(_WIN32)
    if (zone == TimeZone::Utc) gmtime_s(&tm, &seconds); else localtime_s(&tm, &seconds);
#else
    if (zone == TimeZone::Utc) gmtime_r(&seconds, &tm); else localtime_r(&seconds, &tm);
#endif
    // Wide enough for any year an int holds, so nothing is ever cut.
    char text[128];
    const char* z = zone == TimeZone::Utc ? "Z" : "";
    const int year = tm.tm_year + 1900;
    switch (form) {
        case TimeForm::FileStamp:
            std::snprintf(text, sizeof text, "%04d%02d%02d-%02d%02d%02d", year, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                          tm.tm_min, tm.tm_sec);
            break;
        case TimeForm::Iso:
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%s", year, tm.tm_mon + 1, tm.tm_mday,
                          tm.tm_hour, tm.tm_min, tm.tm_sec, z);
            break;
        case TimeForm::IsoMillis:
            std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03d%s", year, tm.tm_mon + 1, tm.tm_mday,
                          tm.tm_hour, tm.tm_min, tm.tm_sec, millis, z);
            break;
        case TimeForm::CommonLog: {
            static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
            // Minutes east of UTC.
            long offset = 0;
#if !defined(_WIN32)
            if (zone == TimeZone::Local) offset = tm.tm_gmtoff / 60;
#endif
            // The sign is printed apart from the digits because -30 / 60 is 0 and would lose its
            // minus. An offset of -210 minutes prints as -0330.
            std::snprintf(text, sizeof text, "[%02d/%s/%04d:%02d:%02d:%02d %c%02ld%02ld]", tm.tm_mday,
                          kMonths[tm.tm_mon % 12], year, tm.tm_hour, tm.tm_min, tm.tm_sec, offset < 0 ? '-' : '+',
                          (offset < 0 ? -offset : offset) / 60, (offset < 0 ? -offset : offset) % 60);
            break;
        }
    }
    return text;
}

}  // namespace eng
