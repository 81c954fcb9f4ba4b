#pragma once
// A text label: UTF-8, any script the installed fonts cover.
#include <string>
#include <string_view>

#include "engine/render/Fonts.h"
#include "engine/ui/Graphic.h"

namespace eng {

enum class TextAnchor { UpperLeft, UpperCenter, UpperRight, MiddleLeft, MiddleCenter, MiddleRight, LowerLeft, LowerCenter, LowerRight };
enum class HorizontalWrapMode { Wrap, Overflow };
enum class VerticalWrapMode { Truncate, Overflow };

/// Draws `text` inside the object's rectangle. Glyphs are rendered at the screen's pixel size (font
/// size times the root canvas's scale factor) so they stay sharp; the rendered string is cached.
/// A text that does not fit is cut to the lines that do (at least one), logged once.
class Text : public Graphic {
public:
    std::string text;                   ///< UTF-8; malformed bytes show as U+FFFD
    int fontSize = 14;                  ///< canvas units
    std::string font;                   ///< fontconfig family; empty: the language's sans font
    FontStyle fontStyle = FontStyle::Normal;
    float lineSpacing = 1;
    TextAnchor alignment = TextAnchor::UpperLeft;
    HorizontalWrapMode horizontalOverflow = HorizontalWrapMode::Wrap;
    VerticalWrapMode verticalOverflow = VerticalWrapMode::Truncate;
    /// Shrinks (or grows) the font between the two sizes to the largest that fits the rectangle.
    bool resizeTextForBestFit = false;
    int resizeTextMinSize = 10;
    int resizeTextMaxSize = 40;

    /// Size of the whole text without wrapping (canvas units).
    [[nodiscard]] float preferredWidth() const;
    /// Height of the text wrapped to the rectangle's width (canvas units).
    [[nodiscard]] float preferredHeight() const;
    /// The caret box before byte `offset` of `shown` laid out as this label's single line, in
    /// local units: x is the caret's position, the height is one line.
    [[nodiscard]] Rect CaretRect(std::string_view shown, size_t offset) const;
    /// The font size drawn last (differs from fontSize with best fit).
    [[nodiscard]] int drawnFontSize() const { return m_DrawnSize; }

    void Paint(const PaintContext& context) override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    [[nodiscard]] float PixelScale() const;
    [[nodiscard]] TextStyleDef StyleFor(float pixelScale, int size, const Rect& r) const;
    int FitSize(float pixelScale, const Rect& r);

    int m_DrawnSize = 0;
    std::string m_FitKey;
    int m_FitSize = 0;
    std::string m_WarnedText;  ///< the text last reported as not fitting
};

}  // namespace eng
