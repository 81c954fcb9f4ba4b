#pragma once
// Text drawing: fonts found through fontconfig for the current language, a fallback font per
// glyph, and a cache of rendered strings.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/core/Math.h"

namespace eng {

class Texture;

enum class FontStyle { Normal, Bold, Italic, BoldAndItalic };
enum class TextAlign { Left, Center, Right };

/// How a string is laid out and rendered. Sizes are pixels of the output.
struct TextStyleDef {
    int pixelSize = 14;                 ///< font size in pixels (1..512)
    FontStyle style = FontStyle::Normal;
    std::string family;                 ///< fontconfig family name; empty: the language's sans font
    float lineSpacing = 1;              ///< multiple of the font's line height (0..10)
    int wrapWidth = 0;                  ///< lines break to fit this width; 0: only at '\n'
    int maxHeight = 0;                  ///< lines below this height are dropped (one line always stays); 0: no limit
    TextAlign align = TextAlign::Left;  ///< alignment of the lines inside the block
};

/// A rendered string: white glyphs with their coverage in alpha (tint it when drawing), and the
/// colour glyphs in a layer of their own.
struct TextBlock {
    std::shared_ptr<Texture> texture;   ///< nullptr for an empty text or when no font exists
    /// The colour glyphs (emoji from a colour font), same size: drawn over `texture` untinted
    /// (only the text's alpha applies). nullptr when the text has none.
    std::shared_ptr<Texture> colourTexture;
    int width = 0, height = 0;          ///< pixels
    int lineCount = 0;
    bool truncated = false;             ///< lines were dropped to fit maxHeight or the texture limit
    /// A line broke where the line breaking rules allow no break (a word wider than wrapWidth).
    bool cutInsideWord = false;
    /// Characters no installed font has, each drawn as one outlined box (an emoji joined of
    /// several code points is one box).
    int missingCharacters = 0;
    /// Each line shown, as the byte range of the (UTF-8 sanitized) text it holds, trailing spaces left out.
    std::vector<std::pair<size_t, size_t>> lines;
};

/// Process-wide font service. Main thread only. Never fails hard: without a usable font texts
/// come back empty (one log line).
class Fonts {
public:
    /// The language fonts are chosen for, as fontconfig names it ("en", "ru", "zh-cn", "ja", "ko",
    /// "th"). Defaults to the system's preferred locale.
    static void SetLanguage(std::string language);
    [[nodiscard]] static const std::string& Language();

    /// The rendered block, from the cache when the same string was rendered with the same style.
    [[nodiscard]] static std::shared_ptr<const TextBlock> Render(std::string_view utf8, const TextStyleDef& style);
    /// The size (pixels) the block would have, without rendering it.
    [[nodiscard]] static Vec2 Measure(std::string_view utf8, const TextStyleDef& style);
    /// The block's size, lines and breaks as Render would lay them out, without drawing (no texture).
    [[nodiscard]] static TextBlock LayOut(std::string_view utf8, const TextStyleDef& style);
    /// Width in pixels of `utf8` as one line (no wrapping; '\n' counts as nothing).
    [[nodiscard]] static float LineWidth(std::string_view utf8, const TextStyleDef& style);
    /// Where a caret before byte `offset` of `utf8` (laid out as one line) stands, pixels from the
    /// line's left: right-to-left pieces put the text before the caret right of it, so the end of
    /// an Arabic name is its left edge.
    [[nodiscard]] static float CaretX(std::string_view utf8, const TextStyleDef& style, size_t offset);
    /// True when the first letter with a direction of its own is written right to left (the text
    /// reads right to left as a whole).
    [[nodiscard]] static bool RightToLeft(std::string_view utf8);
    /// Distance between two baselines, pixels, line spacing included.
    [[nodiscard]] static float LineHeight(const TextStyleDef& style);

    /// True when some installed font has every character of `utf8` (no missing-glyph boxes).
    [[nodiscard]] static bool CanDraw(std::string_view utf8, const TextStyleDef& style = {});
    /// The file of the first font chosen for the current language, empty when there is none.
    [[nodiscard]] static std::string PrimaryFontFile(const TextStyleDef& style = {});
    /// Drops the rendered strings (their textures go once nobody draws them).
    static void ClearCache();
    /// Font files came or went (the page fetched one, a font was installed, FONTCONFIG_FILE names
    /// another configuration): the fonts are found and chosen again for every text.
    static void FacesChanged();
    /// Counts FacesChanged calls: a text that measured itself keeps its measure for one value.
    [[nodiscard]] static uint32_t Generation();
    [[nodiscard]] static size_t CachedTextCount();
};

}  // namespace eng
