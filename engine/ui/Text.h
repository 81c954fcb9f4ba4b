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
/// Lines break where the language allows (ICU's line breaking rules). A text that does not fit its
/// rectangle, less a small margin at each side, shrinks (down to `kFloorShare` of its size, or to
/// resizeTextMinSize with best fit); a one-line text that still does not fit then breaks into
/// lines, and with `ellipsize` ends in "…" on one line instead. What still does not fit is cut to
/// the lines that do (at least one), logged once.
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
    /// The text stays on one line: too long for the rectangle at the smallest size, it is cut and
    /// ends in "…" (names from other players), instead of breaking into lines.
    bool ellipsize = false;

    /// The smallest share of fontSize a text shrinks to before it breaks (without best fit).
    static constexpr float kFloorShare = 0.7f;
    /// The room kept free at the left and right of the rectangle, as a share of the font size.
    static constexpr float kEdgeShare = 0.12f;

    /// Size of the whole text without wrapping (canvas units).
    [[nodiscard]] float preferredWidth() const;
    /// Height of the text wrapped to the rectangle's width (canvas units).
    [[nodiscard]] float preferredHeight() const;
    /// The caret box before byte `offset` of `shown` laid out as this label's single line, in
    /// local units: x is the caret's position (in right-to-left text, left of what comes before
    /// it), the height is one line.
    [[nodiscard]] Rect CaretRect(std::string_view shown, size_t offset) const;
    /// The box `shown` takes as this label's single line, in local units.
    [[nodiscard]] Rect LineRect(std::string_view shown) const;
    /// The font size drawn last (differs from fontSize when the text shrank to fit).
    [[nodiscard]] int drawnFontSize() const { return m_DrawnSize; }

    /// How the text is drawn in its rectangle at the canvas's scale: the size it shrank to, whether
    /// it breaks into lines, what is shown (the text, or its shortened form ending in "…"), and
    /// whether that fits (false: lines are cut or a word is broken).
    struct Fitted {
        int size = 0;
        bool wrap = false;
        bool fits = true;
        std::string shown;
    };
    [[nodiscard]] const Fitted& Fit();
    /// Where the text's block is drawn as it fits now, in local units.
    [[nodiscard]] Rect DrawnRect();
    /// The style the text is rendered with for `fit` (pixels of the screen).
    [[nodiscard]] TextStyleDef StyleOf(const Fitted& fit) const;

    void Paint(const PaintContext& context) override;
    void Load(const nlohmann::json& props, TemplateContext& context) override;

private:
    [[nodiscard]] float PixelScale() const;
    [[nodiscard]] TextStyleDef StyleFor(float pixelScale, int size, const Rect& r) const;
    [[nodiscard]] TextStyleDef StyleFor(float pixelScale, int size, const Rect& r, bool wrap) const;
    const Fitted& FitAt(float pixelScale, const Rect& r);

    int m_DrawnSize = 0;
    std::string m_FitKey;
    Fitted m_Fit;
    std::string m_WarnedText;  ///< the text last reported as not fitting
};

}  // namespace eng
