/*
 * Paint works out the colour, the sprite's texture region and the rectangle, then draws a plain
 * quad, a grid with borders of fixed size, or the part of the rectangle selected by fillAmount.
 * Points are built in local units with y up and passed through toScreen. Texture v runs the other
 * way, so the sliced and filled meshes flip it. Both helpers rely on the checks made in Paint,
 * because they divide by the rectangle or texture size without testing it again.
 */
#include "engine/ui/Image.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/render/Painter.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Texture.h"
#include "engine/ui/UiJson.h"

namespace eng {
namespace {
constexpr float kPi = 3.14159265358979f;

// Finds the largest centred rectangle with the native proportions. A square sprite in a 200 by 100
// rectangle has want 1 against 2, so the width becomes 100 and x moves right by 50. Sizes that
// give no usable ratio return the rectangle unchanged.
Rect AspectFit(const Rect& r, Vec2 native) {
    if (native.x <= 0 || native.y <= 0 || r.width <= 0 || r.height <= 0) return r;
    const float want = native.x / native.y;
    Rect out = r;
    if (r.width / r.height > want) {
        out.width = r.height * want;
        out.x = r.x + (r.width - out.width) * 0.5f;
    } else {
        out.height = r.width / want;
        out.y = r.y + (r.height - out.height) * 0.5f;
    }
    return out;
}

/// Where a ray from the rectangle's centre at `degrees` leaves the rectangle.
Vec2 EdgePoint(const Rect& r, float degrees) {
    const float rad = degrees * kPi / 180.f;
    const float cs = std::cos(rad), sn = std::sin(rad);
    const float hw = r.width * 0.5f, hh = r.height * 0.5f;
    // The ray ends at whichever side it meets first, hence the minimum. An axis the ray barely
    // moves along is skipped to avoid dividing by almost zero. For 200 by 100 at 45 degrees the
    // distances are about 141 and 70.7, so the ray leaves through the top, 50 right of the centre.
    float t = 1e30f;
    if (std::fabs(cs) > 1e-6f) t = std::min(t, hw / std::fabs(cs));
    if (std::fabs(sn) > 1e-6f) t = std::min(t, hh / std::fabs(sn));
    return r.Center() + Vec2{cs, sn} * t;
}
}  // namespace

void Image::SetNativeSize() {
    if (!sprite) return;
    transform().SetSize(sprite->NativeSize());
}

void Image::Paint(const PaintContext& ctx) {
    const Color col = DrawColor(ctx.alpha);
    if (col.a <= 0) return;
    Rect uv{0, 0, 1, 1};
    if (sprite) {
        const auto& tex = sprite->texture;
        if (!tex || tex->Width() <= 0 || tex->Height() <= 0) {
            // Paint runs again and again, so the flag limits the warning to one per image.
            if (!m_Reported) {
                m_Reported = true;
                Log::Warning("UI", StrFormat("sprite \"{0}\" of image \"{1}\" has no texture; not drawn", sprite->name,
                                             gameObject().GetName()));
            }
            return;
        }
        const float tw = static_cast<float>(tex->Width()), th = static_cast<float>(tex->Height());
        // Pixels become fractions of the texture: x 64 and width 32 in a texture 256 wide give
        // 0.25 and 0.125.
        uv = {sprite->pixelRect.x / tw, sprite->pixelRect.y / th, sprite->pixelRect.width / tw, sprite->pixelRect.height / th};
    }
    Rect r = transform().rect();
    if (r.width <= 0 || r.height <= 0) return;
    if (preserveAspect && sprite && type != Type::Sliced) r = AspectFit(r, sprite->NativeSize());

    // A sliced image without a sprite or without borders falls through to the plain quad.
    if (type == Type::Sliced && sprite &&
        (sprite->border[0] > 0 || sprite->border[1] > 0 || sprite->border[2] > 0 || sprite->border[3] > 0)) {
        PaintSliced(ctx, r, col, uv);
        return;
    }
    if (type == Type::Filled && fillAmount < 1) {
        PaintFilled(ctx, r, col, uv);
        return;
    }
    const Vec2 corners[4] = {ctx.toScreen.Apply(r.Min()), ctx.toScreen.Apply({r.x + r.width, r.y}),
                             ctx.toScreen.Apply(r.Max()), ctx.toScreen.Apply({r.x, r.y + r.height})};
    ctx.painter.DrawQuad(sprite ? sprite->texture : nullptr, corners, uv, col);
}

void Image::PaintSliced(const PaintContext& ctx, const Rect& r, Color col, const Rect& uv) {
    const Sprite& s = *sprite;
    const float tw = static_cast<float>(s.texture->Width()), th = static_cast<float>(s.texture->Height());
    // Both floors keep the divisor above zero. A border of 20 pixels at 100 pixels per unit with
    // multiplier 2 becomes 0.1 units.
    const float ppu = std::max(1e-4f, s.pixelsPerUnit * std::max(1e-4f, pixelsPerUnitMultiplier));
    // Borders in canvas units, shrunk together when the rectangle is smaller than both.
    float l = s.border[0] / ppu, b = s.border[1] / ppu, rt = s.border[2] / ppu, t = s.border[3] / ppu;
    // Borders of 20 and 40 in a width of 30 give k 0.5, so they become 10 and 20 and the middle
    // column vanishes.
    if (l + rt > r.width && l + rt > 0) {
        const float k = r.width / (l + rt);
        l *= k, rt *= k;
    }
    if (b + t > r.height && b + t > 0) {
        const float k = r.height / (b + t);
        b *= k, t *= k;
    }
    const float xs[4] = {r.x, r.x + l, r.x + r.width - rt, r.x + r.width};
    const float ys[4] = {r.y, r.y + b, r.y + r.height - t, r.y + r.height};
    const float u0 = uv.x, u1 = uv.x + uv.width, vTop = uv.y, vBottom = uv.y + uv.height;
    // Texture cuts use the unshrunk pixel borders, so a shrunk border shows its whole artwork
    // squeezed, not cropped.
    const float us[4] = {u0, u0 + s.border[0] / tw, u1 - s.border[2] / tw, u1};
    const float vs[4] = {vBottom, vBottom - s.border[1] / th, vTop + s.border[3] / th, vTop};
    DrawVertex v[16];
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) v[j * 4 + i] = DrawVertex{ctx.toScreen.Apply({xs[i], ys[j]}), col, {us[i], vs[j]}};
    // Nine cells of two triangles need at most 54 indices; n counts those really used.
    int idx[54];
    int n = 0;
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            if (i == 1 && j == 1 && !fillCenter) continue;
            // A zero border or a fully squeezed middle leaves cells without area.
            if (xs[i + 1] - xs[i] <= 0 || ys[j + 1] - ys[j] <= 0) continue;
            // Rows hold four vertices, so the cell's upper corners lie four places after its lower
            // ones.
            const int a = j * 4 + i, bq = a + 1, c = a + 5, d = a + 4;
            idx[n++] = a, idx[n++] = bq, idx[n++] = c;
            idx[n++] = a, idx[n++] = c, idx[n++] = d;
        }
    ctx.painter.DrawMesh(s.texture, v, std::span<const int>(idx, static_cast<size_t>(n)));
}

void Image::PaintFilled(const PaintContext& ctx, const Rect& r, Color col, const Rect& uv) {
    const float amount = Clamp01(fillAmount);
    if (amount <= 0) return;
    const auto& tex = sprite ? sprite->texture : nullptr;
    // Texture coordinates follow from the position in the full rectangle, so a partial fill
    // uncovers the sprite instead of squeezing it.
    auto uvAt = [&](Vec2 p) {
        return Vec2{uv.x + (p.x - r.x) / r.width * uv.width, uv.y + uv.height - (p.y - r.y) / r.height * uv.height};
    };
    if (fillMethod == FillMethod::Horizontal || fillMethod == FillMethod::Vertical) {
        Rect part = r;
        if (fillMethod == FillMethod::Horizontal) {
            part.width = r.width * amount;
            // Origin 1 anchors the part at the far side: a quarter of a width of 200 covers 150 to
            // 200.
            if (fillOrigin == 1) part.x = r.x + r.width - part.width;
        } else {
            part.height = r.height * amount;
            if (fillOrigin == 1) part.y = r.y + r.height - part.height;
        }
        const Vec2 p[4] = {part.Min(), {part.x + part.width, part.y}, part.Max(), {part.x, part.y + part.height}};
        DrawVertex v[4];
        for (int i = 0; i < 4; ++i) v[i] = DrawVertex{ctx.toScreen.Apply(p[i]), col, uvAt(p[i])};
        static constexpr int kIdx[6] = {0, 1, 2, 0, 2, 3};
        ctx.painter.DrawMesh(tex, v, kIdx);
        return;
    }
    // Radial: a fan from the centre through the corners the sweep passes.
    static constexpr float kStart[4] = {-90, 0, 90, 180};  // bottom, right, top, left
    const float start = kStart[std::clamp(fillOrigin, 0, 3)];
    const float sweep = amount * 360.f;
    // Angles grow counter-clockwise, so a clockwise sweep extends below its start. Keeping lo
    // under hi lets both directions share the code below. A quarter clockwise from the bottom runs
    // from -180 to -90.
    const float lo = fillClockwise ? start - sweep : start;
    const float hi = fillClockwise ? start : start + sweep;
    const float corner = std::atan2(r.height, r.width) * 180.f / kPi;
    std::vector<float> angles{lo};
    std::vector<float> corners;
    // The sweep can reach from -450 to 540 degrees, so the corners are tried over several turns.
    for (int k = -2; k <= 2; ++k)
        for (float c : {corner, 180 - corner, 180 + corner, 360 - corner}) {
            const float a = c + 360.f * k;
            // Strict comparisons keep a corner lying exactly on an end from being added twice. In
            // a 200 by 100 rectangle, the sweep from -180 to -90 picks up only the lower left
            // corner, at about -153.4.
            if (a > lo && a < hi) corners.push_back(a);
        }
    std::sort(corners.begin(), corners.end());
    angles.insert(angles.end(), corners.begin(), corners.end());
    angles.push_back(hi);
    std::vector<DrawVertex> v;
    v.reserve(angles.size() + 1);
    const Vec2 c = r.Center();
    v.push_back(DrawVertex{ctx.toScreen.Apply(c), col, uvAt(c)});
    for (float a : angles) {
        const Vec2 p = EdgePoint(r, a);
        v.push_back(DrawVertex{ctx.toScreen.Apply(p), col, uvAt(p)});
    }
    std::vector<int> idx;
    idx.reserve((angles.size() - 1) * 3);
    // Each triangle joins the centre, vertex 0, to two neighbouring edge points, so three angles
    // give two triangles.
    for (size_t i = 1; i + 1 < v.size(); ++i) {
        idx.push_back(0);
        idx.push_back(static_cast<int>(i));
        idx.push_back(static_cast<int>(i + 1));
    }
    ctx.painter.DrawMesh(tex, v, idx);
}

void Image::Load(const nlohmann::json& props, TemplateContext& context) {
    Graphic::Load(props, context);
    const std::string spritePath = uijson::String(props, "sprite", "");
    // A missing sprite is logged by the loader; the image then draws as a plain rectangle.
    if (!spritePath.empty()) sprite = LoadSpriteResource(spritePath);
    // In a template entry "type" names the component ("Image"), so there the image's own type is "imageType".
    const char* typeKey = uijson::Has(props, "imageType") || uijson::String(props, "type", "") == "Image" ? "imageType" : "type";
    type = uijson::Enum<Type>(props, typeKey,
                              {{"Simple", Type::Simple}, {"Sliced", Type::Sliced}, {"Filled", Type::Filled}}, type);
    preserveAspect = uijson::Bool(props, "preserveAspect", preserveAspect);
    fillCenter = uijson::Bool(props, "fillCenter", fillCenter);
    fillMethod = uijson::Enum<FillMethod>(props, "fillMethod",
                                          {{"Horizontal", FillMethod::Horizontal},
                                           {"Vertical", FillMethod::Vertical},
                                           {"Radial360", FillMethod::Radial360}},
                                          fillMethod);
    fillAmount = Clamp01(uijson::Float(props, "fillAmount", fillAmount));
    fillClockwise = uijson::Bool(props, "fillClockwise", fillClockwise);
    // The method must be known first, because origin names depend on it: "Top" is 2 for a radial
    // fill but 1 for a vertical one.
    if (fillMethod == FillMethod::Radial360)
        fillOrigin = uijson::Enum<int>(props, "fillOrigin", {{"Bottom", 0}, {"Right", 1}, {"Top", 2}, {"Left", 3}}, fillOrigin);
    else if (fillMethod == FillMethod::Horizontal)
        fillOrigin = uijson::Enum<int>(props, "fillOrigin", {{"Left", 0}, {"Right", 1}}, fillOrigin);
    else
        fillOrigin = uijson::Enum<int>(props, "fillOrigin", {{"Bottom", 0}, {"Top", 1}}, fillOrigin);
    pixelsPerUnitMultiplier = uijson::Float(props, "pixelsPerUnitMultiplier", pixelsPerUnitMultiplier);
    // Comes after the sprite is loaded, since the size is taken from it.
    if (uijson::Bool(props, "setNativeSize", false)) SetNativeSize();
}

}  // namespace eng
