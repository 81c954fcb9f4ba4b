#pragma once
// The languages of the game's texts; each name is also a column of the language table.
#include <array>
#include <optional>
#include <string_view>

enum class LanguageName : int {
    c_english = 0,  ///< the default
    c_chs = 1,      ///< Simplified Chinese
    c_cht = 2,      ///< Traditional Chinese
    c_japanese = 3,
    c_korean = 4,
    c_thai = 5,
    c_vietnamese = 6,
    c_indonesia = 7,
    c_spanish = 8,
    c_portuguese = 9,
    c_french = 10,
    c_russian = 11,
    c_german = 12,
};

inline constexpr int kLanguageNameCount = 13;

/// The column names in value order ("c_english" first).
inline constexpr std::array<std::string_view, kLanguageNameCount> kLanguageNameTexts = {
    "c_english", "c_chs",       "c_cht",     "c_japanese",   "c_korean", "c_thai",   "c_vietnamese",
    "c_indonesia", "c_spanish", "c_portuguese", "c_french", "c_russian", "c_german",
};

/// The name of a language as text ("c_french").
[[nodiscard]] constexpr std::string_view ToString(LanguageName name) {
    const int i = static_cast<int>(name);
    return i >= 0 && i < kLanguageNameCount ? kLanguageNameTexts[i] : kLanguageNameTexts[0];
}

/// The language of a column name ("c_french"), or nothing for any other text.
[[nodiscard]] constexpr std::optional<LanguageName> ParseLanguageName(std::string_view text) {
    for (int i = 0; i < kLanguageNameCount; ++i)
        if (kLanguageNameTexts[i] == text) return static_cast<LanguageName>(i);
    return std::nullopt;
}

/// The language's tag for the text renderer and the number formats ("zh-cn", "th", "fr").
[[nodiscard]] constexpr std::string_view LanguageTag(LanguageName name) {
    constexpr std::array<std::string_view, kLanguageNameCount> tags = {"en", "zh-cn", "zh-tw", "ja", "ko", "th", "vi",
                                                                       "id", "es", "pt",    "fr",    "ru", "de"};
    const int i = static_cast<int>(name);
    return i >= 0 && i < kLanguageNameCount ? tags[i] : tags[0];
}
