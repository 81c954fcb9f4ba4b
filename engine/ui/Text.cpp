#include "engine/ui/Text.h"

#include <algorithm>
#include <cmath>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Painter.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
int Column(TextAnchor a) { return static_cast<int>(a) % 3; }  // 0 left, 1 centre, 2 right
int Row(TextAnchor a) { return static_cast<int>(a) / 3; }     // 0 upper, 1 middle, 2 lower

/// The block's lower-left corner inside `r` for a block of `size` (local units).
Vec2 Place(const Rect& r, Vec2 size, TextAnchor a) {
    float x = r.x;
    if (Column(a) == 1) x = r.x + (r.width - size.x) * 0.5f;
    if (Column(a) == 2) x = r.x + r.width - size.x;
    float y = r.y + r.height - size.y;
    if (Row(a) == 1) y = r.y + (r.height - size.y) * 0.5f;
    if (Row(a) == 2) y = r.y;
    return {x, y};
}

std::string Shorten(const std::string& s) { return s.size() <= 40 ? s : s.substr(0, 37) + "..."; }
}  // namespace

float Text::PixelScale() const {
    const Canvas* c = canvas();
    return c ? c->scaleFactor() : 1.f;
}

TextStyleDef Text::StyleFor(float scale, int size, const Rect& r) const {
    TextStyleDef s;
    s.pixelSize = std::clamp(static_cast<int>(std::lround(size * scale)), 1, 512);
    s.style = fontStyle;
    s.family = font;
    s.lineSpacing = lineSpacing;
    s.align = static_cast<TextAlign>(Column(alignment));
    if (horizontalOverflow == HorizontalWrapMode::Wrap) s.wrapWidth = std::max(1, static_cast<int>(std::floor(r.width * scale + 0.5f)));
    if (verticalOverflow == VerticalWrapMode::Truncate) s.maxHeight = std::max(1, static_cast<int>(std::floor(r.height * scale + 0.5f)));
    return s;
}

int Text::FitSize(float scale, const Rect& r) {
    if (!resizeTextForBestFit) return fontSize;
    const int lo0 = std::max(1, std::min(resizeTextMinSize, resizeTextMaxSize));
    const int hi0 = std::max(lo0, resizeTextMaxSize);
    std::string key = text;
    key += '\x1f' + std::to_string(r.width) + ',' + std::to_string(r.height) + ',' + std::to_string(scale) + ',' +
           std::to_string(lo0) + ',' + std::to_string(hi0) + ',' + std::to_string(static_cast<int>(fontStyle)) + font +
           std::to_string(lineSpacing) + std::to_string(static_cast<int>(horizontalOverflow)) + Fonts::Language() + std::to_string(Fonts::Generation());
    if (key == m_FitKey) return m_FitSize;
    const float maxW = r.width * scale + 0.5f, maxH = r.height * scale + 0.5f;
    auto fits = [&](int size) {
        TextStyleDef s = StyleFor(scale, size, r);
        s.maxHeight = 0;
        const Vec2 m = Fonts::Measure(text, s);
        return m.x <= maxW && m.y <= maxH;
    };
    int lo = lo0, hi = hi0, best = lo0;
    while (lo <= hi) {
        const int mid = (lo + hi) / 2;
        if (fits(mid)) {
            best = mid;
            lo = mid + 1;
        } else {
            hi = mid - 1;
        }
    }
    m_FitKey = std::move(key);
    m_FitSize = best;
    return best;
}

float Text::preferredWidth() const {
    const float scale = PixelScale();
    TextStyleDef s = StyleFor(scale, fontSize, transform().rect());
    s.wrapWidth = 0;
    s.maxHeight = 0;
    return Fonts::Measure(text, s).x / scale;
}

float Text::preferredHeight() const {
    const float scale = PixelScale();
    TextStyleDef s = StyleFor(scale, fontSize, transform().rect());
    s.maxHeight = 0;
    return Fonts::Measure(text, s).y / scale;
}

Rect Text::CaretRect(std::string_view shown, size_t offset) const {
    const float scale = PixelScale();
    const Rect r = transform().rect();
    TextStyleDef s = StyleFor(scale, m_DrawnSize > 0 ? m_DrawnSize : fontSize, r);
    s.wrapWidth = 0;
    s.maxHeight = 0;
    offset = std::min(offset, shown.size());
    const float lineW = Fonts::LineWidth(shown, s) / scale;
    const float before = Fonts::LineWidth(shown.substr(0, offset), s) / scale;
    const float lineH = Fonts::LineHeight(s) / scale;
    const Vec2 at = Place(r, {lineW, lineH}, alignment);
    return {at.x + before, at.y, 0, lineH};
}

void Text::Paint(const PaintContext& ctx) {
    if (text.empty()) return;
    const Color col = DrawColor(ctx.alpha);
    if (col.a <= 0) return;
    const Rect r = transform().rect();
    const float scale = ctx.canvasScale > 0 ? ctx.canvasScale : 1.f;
    const int size = FitSize(scale, r);
    m_DrawnSize = size;
    const auto block = Fonts::Render(text, StyleFor(scale, size, r));
    if (!block->texture) return;
    if (block->truncated && m_WarnedText != text) {
        m_WarnedText = text;
        Log::Warning("UI", StrFormat("text \"{0}\" of \"{1}\" does not fit its rectangle; only {2} line(s) shown",
                                     Shorten(text), gameObject().GetName(), block->lineCount));
    }
    const Vec2 sizeLocal{block->width / scale, block->height / scale};
    const Vec2 at = Place(r, sizeLocal, alignment);
    const Affine2& m = ctx.toScreen;
    Vec2 corners[4] = {m.Apply(at), m.Apply({at.x + sizeLocal.x, at.y}), m.Apply(at + sizeLocal),
                       m.Apply({at.x, at.y + sizeLocal.y})};
    // Upright text at its rendered size lands on whole pixels, so glyphs are not resampled.
    if (std::fabs(m.b) < 1e-4f && std::fabs(m.c) < 1e-4f && std::fabs(m.a - scale) < 1e-3f && std::fabs(m.d - scale) < 1e-3f) {
        const Vec2 o{std::round(corners[0].x), std::round(corners[0].y)};
        const float w = static_cast<float>(block->width), h = static_cast<float>(block->height);
        corners[0] = o;
        corners[1] = {o.x + w, o.y};
        corners[2] = {o.x + w, o.y + h};
        corners[3] = {o.x, o.y + h};
    }
    ctx.painter.DrawQuad(block->texture, corners, {0, 0, 1, 1}, col);
}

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
    if (static_cast<int>(alignment) < 0 || static_cast<int>(alignment) > 8) alignment = TextAnchor::UpperLeft;
    horizontalOverflow = uijson::Enum<HorizontalWrapMode>(
        props, "horizontalOverflow", {{"Wrap", HorizontalWrapMode::Wrap}, {"Overflow", HorizontalWrapMode::Overflow}},
        horizontalOverflow);
    verticalOverflow = uijson::Enum<VerticalWrapMode>(
        props, "verticalOverflow", {{"Truncate", VerticalWrapMode::Truncate}, {"Overflow", VerticalWrapMode::Overflow}},
        verticalOverflow);
    resizeTextForBestFit = uijson::Bool(props, "resizeTextForBestFit", resizeTextForBestFit);
    resizeTextMinSize = uijson::Int(props, "resizeTextMinSize", resizeTextMinSize);
    resizeTextMaxSize = uijson::Int(props, "resizeTextMaxSize", resizeTextMaxSize);
}

}  // namespace eng
