#pragma once
// Wall-clock times as text, in the few forms the program writes: file-name stamps, log and event
// lines. Every form is UTC unless asked for the local time.
#include <chrono>
#include <string>

namespace eng {

enum class TimeForm {
    FileStamp,  ///< 20270103-121500: sorts by time and fits a file name
    Iso,        ///< 2027-01-03T12:15:00Z
    IsoMillis,  ///< 2027-01-03T12:15:00.250Z
    CommonLog,  ///< [03/Jan/2027:12:15:00 +0000], an access log's time (the English month, always)
};

enum class TimeZone { Utc, Local };

/// `t` written in `form`; "Z" ends the ISO forms only for UTC.
[[nodiscard]] std::string FormatTime(std::chrono::system_clock::time_point t, TimeForm form,
                                     TimeZone zone = TimeZone::Utc);

}  // namespace eng
