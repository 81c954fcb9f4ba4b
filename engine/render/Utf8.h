#pragma once
// UTF-8 helpers for text drawing and editing: decoding by code point, never reading past the end.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

inline constexpr char32_t kReplacementChar = 0xFFFD;

/// The code point that starts at byte `i` of `s`; moves `i` past it. A malformed or cut sequence
/// gives U+FFFD and moves one byte. `i` must be below s.size().
[[nodiscard]] char32_t DecodeUtf8(std::string_view s, size_t& i);
/// Appends `cp` encoded as UTF-8 (surrogates and values above U+10FFFF become U+FFFD).
void AppendUtf8(std::string& out, char32_t cp);
/// `s` with every malformed sequence replaced by U+FFFD.
[[nodiscard]] std::string SanitizeUtf8(std::string_view s);
[[nodiscard]] bool IsValidUtf8(std::string_view s);
/// Number of code points (malformed bytes count one each).
[[nodiscard]] size_t Utf8Length(std::string_view s);
/// Byte offset of code point `index` (s.size() when `index` is at or past the end).
[[nodiscard]] size_t Utf8Offset(std::string_view s, size_t index);
/// True when `cp` belongs to the character before it (a mark, a joiner, a variation selector, a
/// skin tone, an emoji tag or keycap), or `previous` is a zero-width joiner: a text is never cut
/// between the two, and they are drawn as one.
[[nodiscard]] bool JoinsPrevious(char32_t cp, char32_t previous);

}  // namespace eng
