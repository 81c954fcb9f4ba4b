#pragma once
// Numbers, percentages and durations written the way the text language writes them ("0,51 %" in
// French, "29 j 4 h" in French, "29日4時間" in Japanese). The language is the one texts are drawn
// in (Fonts::Language()) unless a tag is given.
#include <chrono>
#include <string>
#include <string_view>

namespace eng {

/// A whole number with the language's digit grouping ("12,345", "12 345", "12.345").
[[nodiscard]] std::string FormatInteger(long long value, std::string_view language = {});
/// `percent` (0..100) as a percentage with up to `maxFractionDigits` decimals ("0.51%", "0,51 %").
[[nodiscard]] std::string FormatPercent(double percent, int maxFractionDigits = 2, std::string_view language = {});
/// A duration to a board's reset as words of the language, to the minute: days and hours when
/// it is a day or more ("29 d 4 h"), hours and minutes under a day ("4 h 28 min"), minutes
/// under an hour ("59 min"), "0 min" in the last minute. Negative durations count as zero.
[[nodiscard]] std::string FormatCountdown(std::chrono::seconds remaining, std::string_view language = {});

}  // namespace eng
