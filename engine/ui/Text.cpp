/*
 * Fits a label's string into its rectangle and draws it as a textured quad, measuring in screen
 * pixels and giving boxes back in canvas units. Fit, DrawnRect and Paint go through FitAt, which
 * picks the font size, the wrapping and the string shown, and keeps its latest answer in m_Fit
 * under m_FitKey. StyleFor turns such a choice into the pixel style that Fonts takes, and Place
 * sets the resulting block in the rectangle. Paint also stores the size it drew in m_DrawnSize;
 * LineRect and CaretRect read it, so they follow the last paint, not a fresh fit.
 */
#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Painter.h"
#include "engine/render/Utf8.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
// Both helpers rely on TextAnchor being declared row by row, three to a row: LowerCenter is 7, so
// column 1 and row 2.
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

/// The block's lower-left corner inside `r` for a block of `size` (local units).
Vec2 Place(const Rect& r, Vec2 size, TextAnchor a) {
    float x = r.x;
    if (Column(a) == 1) x = r.x + (r.width - size.x) * 0.5f;
    if (Column(a) == 2) x = r.x + r.width - size.x;
    // y grows upwards, so an upper block hangs from the top edge. A block taller than the
    // rectangle gets a negative offset: 30 high in a height of 20 starts at -10 when upper, -5
    // when middle and 0 when lower.
    float y = r.y + r.height - size.y;
    if (Row(a) == 1) y = r.y + (r.height - size.y) * 0.5f;
    if (Row(a) == 2) y = r.y;
    return {x, y};
}

std::string Shorten(const std::string& s) { return s.size() <= 40 ? s : s.substr(0, 37) + "..."; }

// In canvas units, for one side. Size 14 gives 1.68; sizes up to 8 fall under the minimum of 1.
float EdgePad(int size) { return std::max(1.f, size * Text::kEdgeShare); }

/// A wrapped text whose last line is a stray: a single character (a letter and its marks), in a
/// text of spaced words one short word, in one without spaces (Japanese, Chinese, Thai) three
/// characters or fewer. A smaller size is tried first.
bool EndsInAStray(const std::string& text, const TextBlock& block) {
    if (block.lines.size() < 2) return false;
    const auto [b, e] = block.lines.back();
    if (b > 0 && text[b - 1] == '\n') return false;  // a line of its own by the text's choice
    // Counts characters rather than bytes or code points: one that joins its predecessor adds
    // nothing.
    size_t i = b, characters = 0;
    bool spaced = false;
    while (i < e) {
        const char32_t cp = DecodeUtf8(text, i);
        if (cp == ' ') spaced = true;
        if (!JoinsPrevious(cp, 0)) ++characters;
    }
    const bool wordsSpaced = text.find(' ') != std::string::npos;
    // In a text with spaces, "to be" as last line is five characters but holds a space, so it is
    // no stray, while "to" is one.
    return characters == 1 || (wordsSpaced ? !spaced && characters <= 5 : characters <= 3);
}

/// The longest start of `text` that, followed by "…", `fits`; cut between whole characters (a
/// letter keeps its marks, an emoji sequence stays whole), spaces before the "…" dropped.
template <class Fits>
std::string Ellipsized(const std::string& text, Fits&& fits) {
    std::vector<size_t> cuts;  // byte offsets a cut may fall on, ascending
    char32_t previous = 0;
    for (size_t i = 0; i < text.size();) {
        const size_t at = i;
        const char32_t cp = DecodeUtf8(text, i);
        // Offset 0 is left out, so each cut keeps at least one character; the bare "…" is handled
        // as the case of no cut.
        if (at > 0 && !JoinsPrevious(cp, previous)) cuts.push_back(at);
        previous = cp;
    }
    auto shortened = [&](size_t cut) {
        std::string s = text.substr(0, cut);
        while (!s.empty() && s.back() == ' ') s.pop_back();
        return s + "\u2026";
    };
    // Binary search for the longest cut that fits, taking for granted that whatever is shorter
    // than a fitting cut fits too.
    size_t a = 0, b = cuts.size();  // cuts[k - 1] for k in [a, b]; 0: nothing but the "…"
    while (a < b) {
        // Rounded up, so mid is at least 1 and cuts[mid - 1] exists, and so `a = mid` makes
        // progress when a and b are neighbours.
        const size_t mid = (a + b + 1) / 2;
        if (fits(shortened(cuts[mid - 1]))) a = mid;
        else b = mid - 1;
    }
    // The bare "…" is returned without having been tried, so the caller has to check the result
    // itself.
    return shortened(a == 0 ? 0 : cuts[a - 1]);
}
}  // namespace

float Text::PixelScale() const {
    const Canvas* c = canvas();
    return c ? c->scaleFactor() : 1.f;
}

TextStyleDef Text::StyleFor(float scale, int size, const Rect& r) const {
    return StyleFor(scale, size, r, horizontalOverflow == HorizontalWrapMode::Wrap);
}

TextStyleDef Text::StyleFor(float scale, int size, const Rect& r, bool wrap) const {
    TextStyleDef s;
    // Whole pixels: size 14 at scale 1.5 becomes 21.
    s.pixelSize = std::clamp(static_cast<int>(std::lround(size * scale)), 1, 512);
    s.style = fontStyle;
    s.family = font;
    s.lineSpacing = lineSpacing;
    s.align = static_cast<TextAlign>(Column(alignment));
    // Pixels left between the two margins: width 100, size 14 and scale 2 give (100 - 3.36) * 2 =
    // 193.28, so 193. It stays at 1 or more because 0 stands for no wrapping.
    if (wrap) s.wrapWidth = std::max(1, static_cast<int>(std::floor((r.width - 2 * EdgePad(size)) * scale + 0.5f)));
    if (verticalOverflow == VerticalWrapMode::Truncate) s.maxHeight = std::max(1, static_cast<int>(std::floor(r.height * scale + 0.5f)));
    return s;
}

// The returned reference points at m_Fit, so the next call with another key overwrites what it
// shows. Only one result is kept: calls that alternate between two scales lay the text out anew
// each time.
const Text::Fitted& Text::FitAt(float scale, const Rect& r) {
    int lo = 1, hi = fontSize;
    if (resizeTextForBestFit) {
        // Copes with limits given in the wrong order: a minimum of 50 with a maximum of 40 makes
        // both 40.
        lo = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
        hi = std::max(lo, resizeTextMaxSize);
    } else {
        // Size 14 may shrink to 10 (9.8 rounded). std::clamp needs fontSize to be at least 1,
        // which Load ensures for template values.
        lo = std::clamp(static_cast<int>(std::lround(fontSize * kFloorShare)), 1, fontSize);
    }
    // A new setting that influences the fit has to be added to this key, or the old result would
    // be returned after it changes.
    std::string key = text;
    key += '\x1f' + std::to_string(r.width) + ',' + std::to_string(r.height) + ',' + std::to_string(scale) + ',' +
           std::to_string(lo) + ',' + std::to_string(hi) + ',' + std::to_string(static_cast<int>(fontStyle)) + font +
           std::to_string(lineSpacing) + std::to_string(static_cast<int>(horizontalOverflow)) +
           std::to_string(static_cast<int>(verticalOverflow)) + (ellipsize ? "e" : "") + Fonts::Language() +
           std::to_string(Fonts::Generation());
    if (key == m_FitKey) return m_Fit;

    const bool designedWrap = horizontalOverflow == HorizontalWrapMode::Wrap && !ellipsize;  // ellipsized: one line
    // `neat`: besides fitting, the last line is not a stray (a lone character or a short word).
    auto fits = [&](int size, bool wrap, const std::string& t, bool neat) {
        TextStyleDef style = StyleFor(scale, size, r, wrap);
        // Lifts the height limit so that the block's full height is compared with the rectangle
        // below.
        style.maxHeight = 0;
        const TextBlock b = Fonts::LayOut(t, style);
        // The half pixel matches the rounding in StyleFor, so a line that fills the wrap width
        // exactly still passes.
        const float maxW = (r.width - 2 * EdgePad(size)) * scale + 0.5f, maxH = r.height * scale + 0.5f;
        // A label that may overflow downwards still keeps to its box when it is asked to fit it:
        // best fit shrinks the text before it lets the lines run out of the box.
        const bool heightCounts = verticalOverflow != VerticalWrapMode::Overflow || resizeTextForBestFit;
        return b.width <= maxW && (!heightCounts || b.height <= maxH) && !b.cutInsideWord &&
               (!neat || !EndsInAStray(t, b));
    };
    // The largest size in [lo, hi] at which the text fits; 0 when none does. A neat fit first.
    auto largest = [&](bool wrap) {
        // The neat pass covers the whole range first, so a smaller size without a stray wins over
        // a larger one with it.
        for (const bool neat : {true, false}) {
            if (fits(hi, wrap, text, neat)) return hi;
            if (lo >= hi || !fits(lo, wrap, text, neat)) continue;
            // From here `a` is a size known to fit, and hi is known not to. With lo 10 and hi 14
            // the search tries 12, then 13; if 13 fails it returns 12.
            int a = lo, b = hi - 1;
            while (a < b) {
                const int mid = (a + b + 1) / 2;
                if (fits(mid, wrap, text, neat)) a = mid;
                else b = mid - 1;
            }
            return a;
        }
        // Cannot be mistaken for a size, as lo is at least 1; the caller tests it as false.
        return 0;
    };
    Fitted f;
    f.shown = text;
    f.wrap = designedWrap;
    if (text.empty()) {
        f.size = hi;
    } else if (const int size = largest(designedWrap)) {
        f.size = size;
    } else if (!designedWrap && !ellipsize && fits(lo, true, text, false)) {
        // Shrunk as far as it goes, it breaks into lines (at that size: a longer text never
        // comes out larger than a shorter one beside it).
        f.size = lo;
        f.wrap = true;
    } else {
        // Nothing fitted, even at the smallest size. Without `ellipsize` the designed wrapping
        // stays, so an overflowing text that failed the wrapped try too remains on one line.
        f.size = lo;
        if (ellipsize) {
            f.wrap = false;
            f.shown = Ellipsized(text, [&](const std::string& t) { return fits(lo, false, t, false); });
        }
        // Tested again because the string may have been shortened, and even the "…" alone can be
        // too wide.
        f.fits = fits(lo, f.wrap, f.shown, false);
    }
    m_FitKey = std::move(key);
    m_Fit = std::move(f);
    return m_Fit;
}

const Text::Fitted& Text::Fit() { return FitAt(PixelScale(), transform().rect()); }

Rect Text::DrawnRect() {
    const Fitted& fit = Fit();
    const float scale = PixelScale();
    // Measured in pixels, then divided by the scale, since Place works in the rectangle's local
    // units.
    const Vec2 size = Fonts::Measure(fit.shown, StyleOf(fit)) * (1.f / scale);
    const Vec2 at = Place(transform().rect(), size, alignment);
    return {at.x, at.y, size.x, size.y};
}

TextStyleDef Text::StyleOf(const Fitted& fit) const { return StyleFor(PixelScale(), fit.size, transform().rect(), fit.wrap); }

// Uses fontSize itself, not the size the text shrinks to.
float Text::preferredWidth() const {
    const float scale = PixelScale();
    TextStyleDef s = StyleFor(scale, fontSize, transform().rect());
    s.wrapWidth = 0;
    s.maxHeight = 0;
    return Fonts::Measure(text, s).x / scale;
}

// Keeps the wrap width from StyleFor, so lines break only when horizontalOverflow is Wrap; just
// the height limit is lifted.
float Text::preferredHeight() const {
    const float scale = PixelScale();
    TextStyleDef s = StyleFor(scale, fontSize, transform().rect());
    s.maxHeight = 0;
    return Fonts::Measure(text, s).y / scale;
}

Rect Text::LineRect(std::string_view shown) const {
    const float scale = PixelScale();
    // m_DrawnSize is 0 until the first paint, and fontSize stands in until then.
    TextStyleDef s = StyleFor(scale, m_DrawnSize > 0 ? m_DrawnSize : fontSize, transform().rect());
    s.wrapWidth = 0;
    s.maxHeight = 0;
    const Vec2 size{Fonts::LineWidth(shown, s) / scale, Fonts::LineHeight(s) / scale};
    const Vec2 at = Place(transform().rect(), size, alignment);
    return {at.x, at.y, size.x, size.y};
}

Rect Text::CaretRect(std::string_view shown, size_t offset) const {
    const float scale = PixelScale();
    // Has to be the same style as in LineRect, or the caret would drift from the line's left edge
    // it is added to.
    TextStyleDef s = StyleFor(scale, m_DrawnSize > 0 ? m_DrawnSize : fontSize, transform().rect());
    s.wrapWidth = 0;
    s.maxHeight = 0;
    const Rect line = LineRect(shown);
    return {line.x + Fonts::CaretX(shown, s, std::min(offset, shown.size())) / scale, line.y, 0, line.height};
}

void Text::Paint(const PaintContext& ctx) {
    // These early returns leave m_DrawnSize alone, so the caret of an emptied label keeps the
    // height last drawn.
    if (text.empty()) return;
    const Color col = DrawColor(ctx.alpha);
    if (col.a <= 0) return;
    const Rect r = transform().rect();
    const float scale = ctx.canvasScale > 0 ? ctx.canvasScale : 1.f;
    const Fitted& fit = FitAt(scale, r);
    m_DrawnSize = fit.size;
    const auto block = Fonts::Render(fit.shown, StyleFor(scale, fit.size, r, fit.wrap));
    if (!block->texture) return;
    // Paint may run over and over with the same text; remembering it keeps the log to one warning
    // until another text fails.
    if ((block->truncated || !fit.fits) && m_WarnedText != text) {
        m_WarnedText = text;
        Log::Warning("UI", StrFormat("text \"{0}\" of \"{1}\" does not fit its rectangle even at size {2}; {3} line(s) shown",
                                     Shorten(text), gameObject().GetName(), fit.size, block->lineCount));
    }
    const Vec2 sizeLocal{block->width / scale, block->height / scale};
    const Vec2 at = Place(r, sizeLocal, alignment);
    const Affine2& m = ctx.toScreen;
    Vec2 corners[4] = {m.Apply(at), m.Apply({at.x + sizeLocal.x, at.y}), m.Apply(at + sizeLocal),
                       m.Apply({at.x, at.y + sizeLocal.y})};
    // Upright text at its rendered size lands on whole pixels, so glyphs are not resampled.
    if (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && std::fabs(m.a - scale) < 1e-3f && std::fabs(m.d - scale) < 1e-3f) {
        // Only the first corner is rounded and the block's pixel size is added to it: a corner at
        // 10.4 with a width of 33 spans 10 to 43, one texel to a pixel.
        const Vec2 o{std::round(corners[0].x), std::round(corners[0].y)};
        const float w = static_cast<float>(block->width), h = static_cast<float>(block->height);
        corners[0] = o;
        corners[1] = {o.x + w, o.y};
        corners[2] = {o.x + w, o.y + h};
        corners[3] = {o.x, o.y + h};
    }
    ctx.painter.DrawQuad(block->texture, corners, {0, 0, 1, 1}, col);
    // Drawn over the first quad in white, so this texture keeps its own colours and takes only the
    // label's opacity.
    if (block->colourTexture) ctx.painter.DrawQuad(block->colourTexture, corners, {0, 0, 1, 1}, Color{1, 1, 1, col.a});
}

// Each getter is handed the present value as fallback, so a setting absent from the template
// leaves its field unchanged.
void Text::Load(const nlohmann::json& props, TemplateContext& context) {
    Graphic::Load(props, context);
    text = uijson::String(props, "text", text);
    fontSize = std::clamp(uijson::Int(props, "fontSize", fontSize), 1, 512);
    font = uijson::String(props, "font", font);
    fontStyle = uijson::Enum<FontStyle>(props, "fontStyle",
                                        {{"Normal", FontStyle::Normal},
                                         {"Bold", FontStyle::Bold},
                                         {"Italic", FontStyle::Italic},
                                         {"BoldAndItalic", FontStyle::BoldAndItalic}},
                                        fontStyle);
    lineSpacing = uijson::Float(props, "lineSpacing", lineSpacing);
    alignment = uijson::Enum<TextAnchor>(props, "alignment",
                                         {{"UpperLeft", TextAnchor::UpperLeft},
                                          {"UpperCenter", TextAnchor::UpperCenter},
                                          {"UpperRight", TextAnchor::UpperRight},
                                          {"MiddleLeft", TextAnchor::MiddleLeft},
                                          {"MiddleCenter", TextAnchor::MiddleCenter},
                                          {"MiddleRight", TextAnchor::MiddleRight},
                                          {"LowerLeft", TextAnchor::LowerLeft},
                                          {"LowerCenter", TextAnchor::LowerCenter},
                                          {"LowerRight", TextAnchor::LowerRight}},
                                         alignment);
    // Enum casts a number without checking its range, and Column and Row need 0 to 8: -1 would
    // give column -1, which StyleFor would cast to a TextAlign.
    if (static_cast<int>(alignment) < 0 || static_cast<int>(alignment) > 8) alignment = TextAnchor::UpperLeft;
    horizontalOverflow = uijson::Enum<HorizontalWrapMode>(
        props, "horizontalOverflow", {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}},
        horizontalOverflow);
    verticalOverflow = uijson::Enum<VerticalWrapMode>(
        props, "verticalOverflow", {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}},
        verticalOverflow);
    resizeTextForBestFit = uijson::Bool(props, "resizeTextForBestFit", resizeTextForBestFit);
    // Both limits are stored as given; FitAt orders them and raises them to at least 1.
    resizeTextMinSize = uijson::Int(props, "resizeTextMinSize", resizeTextMinSize);
    resizeTextMaxSize = uijson::Int(props, "resizeTextMaxSize", resizeTextMaxSize);
    ellipsize = uijson::Bool(props, "ellipsize", ellipsize);
}

}  // namespace eng
