/*
 * Sorts code points into control, bidirectional, zero-width and space classes. One function uses
 * them to rewrite a name into its kept form, another to tell whether a name has anything visible.
 * Both decode the UTF-8 one code point at a time and keep no state between calls.
 */
#include "engine/core/NameRules.h"

#include "engine/render/Utf8.h"

namespace eng {

bool IsControlChar(char32_t cp) { return cp < 0x20 || (cp >= 0x7F && cp <= 0x9F); }

bool IsBidiControl(char32_t cp) {
    return cp == 0x061C || cp == 0x200E || cp == 0x200F || (cp >= 0x202A && cp <= 0x202E) || (cp >= 0x2066 && cp <= 0x2069);
}

bool IsZeroWidth(char32_t cp) {
    return cp == 0x00AD || cp == 0x034F || cp == 0x115F || cp == 0x1160 || cp == 0x17B4 || cp == 0x17B5 ||
           cp == 0x180E || (cp >= 0x180B && cp <= 0x180D) || (cp >= 0x200B && cp <= 0x200D) ||
           (cp >= 0x2060 && cp <= 0x2064) || cp == 0x3164 || (cp >= 0xFE00 && cp <= 0xFE0F) || cp == 0xFEFF ||
           cp == 0xFFA0 || (cp >= 0xE0000 && cp <= 0xE0FFF) || IsBidiControl(cp);
}

namespace {
bool IsSpace(char32_t cp) {
    return cp == ' ' || cp == 0xA0 || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200A) || cp == 0x2028 ||
           cp == 0x2029 || cp == 0x202F || cp == 0x205F || cp == 0x3000;
}
}  // namespace

std::string CleanName(std::string_view name, size_t maxCodePoints) {
    std::string out;
    out.reserve(name.size());
    size_t kept = 0;
    size_t lastVisibleEnd = 0;  // bytes of `out` up to the last character that is not a space
    for (size_t i = 0; i < name.size() && kept < maxCodePoints;) {
        const char32_t cp = DecodeUtf8(name, i);
        if (IsControlChar(cp) || IsBidiControl(cp)) continue;
        const bool space = IsSpace(cp);
        if (space && out.empty()) continue;
        AppendUtf8(out, cp);
        // Dropped characters and leading spaces never reach this count, so they use up none of the
        // limit.
        ++kept;
        if (!space) lastVisibleEnd = out.size();
    }
    // Trims trailing spaces after the cut, so the result can be shorter than the limit: "ab  cd"
    // with a limit of 4 collects "ab  " and returns "ab".
    out.resize(lastVisibleEnd);
    return out;
}

bool IsInvisibleName(std::string_view name) {
    for (size_t i = 0; i < name.size();) {
        const char32_t cp = DecodeUtf8(name, i);
        if (!IsControlChar(cp) && !IsZeroWidth(cp) && !IsSpace(cp)) return false;
    }
    return true;
}

}  // namespace eng
