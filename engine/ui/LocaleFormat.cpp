/*
 * Formats integers, percentages and countdowns through ICU in the requested language. When ICU
 * reports an error, or on Emscripten where it is not compiled in, each formatter falls through to
 * a plain, language-neutral form, so callers get text either way and no error.
 */
#include "engine/ui/LocaleFormat.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#ifndef __EMSCRIPTEN__
#include <unicode/measfmt.h>
#include <unicode/measure.h>
#include <unicode/measunit.h>
#include <unicode/numfmt.h>
#include <unicode/unistr.h>
#endif

#include "engine/render/Fonts.h"

namespace eng {
namespace {
#ifndef __EMSCRIPTEN__
// An empty tag means the current text language. Hyphens become the underscores of ICU locale
// names, as in "pt-BR" to "pt_BR".
icu::Locale LocaleOf(std::string_view language) {
    std::string tag(language.empty() ? std::string_view(Fonts::Language()) : language);
    std::replace(tag.begin(), tag.end(), '-', '_');
    return icu::Locale(tag.c_str());
}

std::string Utf8(const icu::UnicodeString& s) {
    std::string out;
    s.toUTF8String(out);
    return out;
}
#endif

std::string PlainInteger(long long value) { return std::to_string(value); }
}  // namespace

std::string FormatInteger(long long value, std::string_view language) {
#ifndef __EMSCRIPTEN__
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createInstance(LocaleOf(language), status));
    if (U_SUCCESS(status) && f) {
        icu::UnicodeString out;
        f->format(static_cast<int64_t>(value), out);
        return Utf8(out);
    }
#else
    (void)language;
#endif
    return PlainInteger(value);
}

std::string FormatPercent(double percent, int maxFractionDigits, std::string_view language) {
    // NaN and infinities are shown as zero, so neither path has to print them.
    if (!std::isfinite(percent)) percent = 0;
    maxFractionDigits = std::clamp(maxFractionDigits, 0, 6);
#ifndef __EMSCRIPTEN__
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::NumberFormat> f(icu::NumberFormat::createPercentInstance(LocaleOf(language), status));
    if (U_SUCCESS(status) && f) {
        f->setMaximumFractionDigits(maxFractionDigits);
        f->setMinimumFractionDigits(0);
        icu::UnicodeString out;
        // ICU's percent style multiplies by 100, so the value is divided first: 0.51 is passed as
        // 0.0051 and reads 0.51 percent again.
        f->format(percent / 100.0, out);
        return Utf8(out);
    }
#else
    (void)language;
#endif
    char buffer[48];
    std::snprintf(buffer, sizeof buffer, "%.*f", maxFractionDigits, percent);
    std::string s = buffer;
    // Zeros are stripped only behind a decimal point, so "100" keeps its own. "12.50" becomes
    // "12.5", and "12.00" loses the zeros and then the point.
    if (s.find('.') != std::string::npos) {
        while (s.back() == '0') s.pop_back();
        if (s.back() == '.') s.pop_back();
    }
    return s + "%";
}

std::string FormatCountdown(std::chrono::seconds remaining, std::string_view language) {
    const long long total = std::max<long long>(0, remaining.count());
    // Each unit is rounded down: 100000 seconds give 1 day, 3 hours and 46 minutes, of which the
    // minutes are not shown.
    const long long days = total / 86400, hours = total / 3600 % 24, minutes = total / 60 % 60;
#ifndef __EMSCRIPTEN__
    UErrorCode status = U_ZERO_ERROR;
    icu::MeasureFormat format(LocaleOf(language), UMEASFMT_WIDTH_SHORT, status);
    if (U_SUCCESS(status)) {
        // The Measure takes ownership of the unit pointer, so the units created below need no
        // delete.
        auto measure = [&](long long n, icu::MeasureUnit* unit) { return icu::Measure(icu::Formattable(static_cast<int64_t>(n)), unit, status); };
        icu::Measure parts[2] = {
            days > 0 ? measure(days, icu::MeasureUnit::createDay(status)) : hours > 0 ? measure(hours, icu::MeasureUnit::createHour(status))
                                                                          : measure(minutes, icu::MeasureUnit::createMinute(status)),
            days > 0 ? measure(hours, icu::MeasureUnit::createHour(status)) : measure(minutes, icu::MeasureUnit::createMinute(status)),
        };
        // Under an hour both slots hold the minutes, and a count of 1 keeps them from being
        // written twice.
        const int count = (days > 0 || hours > 0) ? 2 : 1;
        icu::UnicodeString out;
        icu::FieldPosition pos(icu::FieldPosition::DONT_CARE);
        format.formatMeasures(parts, count, out, pos, status);
        // Checked again because creating the units or formatting can fail after the formatter
        // itself was built.
        if (U_SUCCESS(status)) return Utf8(out);
    }
#else
    (void)language;
#endif
    // The smaller unit is written even when zero: exactly 86400 seconds give "1 d 0 h".
    if (days > 0) return std::to_string(days) + " d " + std::to_string(hours) + " h";
    if (hours > 0) return std::to_string(hours) + " h " + std::to_string(minutes) + " min";
    return std::to_string(minutes) + " min";
}

}  // namespace eng
