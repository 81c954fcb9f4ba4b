#pragma once
// The rules for names players give themselves, shared by the game (names shown on the boards, the
// name field) and pomelade-rankd (names it stores): one definition, so both sides agree.
#include <cstddef>
#include <string>
#include <string_view>

namespace eng {

/// The longest name the service keeps, in code points.
inline constexpr size_t kMaxNameCodePoints = 24;

/// C0 and C1 control characters and DEL.
[[nodiscard]] bool IsControlChar(char32_t cp);
/// The marks, embeddings, overrides and isolates that steer bidirectional ordering.
[[nodiscard]] bool IsBidiControl(char32_t cp);
/// Characters that draw nothing and take no room: zero-width spaces and joiners, the word joiner,
/// the byte-order mark, variation selectors, tag characters, fillers.
[[nodiscard]] bool IsZeroWidth(char32_t cp);

/// `name` as it is kept and shown: malformed UTF-8 replaced by U+FFFD, control characters and
/// bidirectional controls removed, spaces trimmed at both ends, cut to `maxCodePoints` code points
/// (never inside a character's bytes).
[[nodiscard]] std::string CleanName(std::string_view name, size_t maxCodePoints = kMaxNameCodePoints);
/// True when `name` shows nothing a reader can see: empty, or only spaces and zero-width characters.
[[nodiscard]] bool IsInvisibleName(std::string_view name);

}  // namespace eng
