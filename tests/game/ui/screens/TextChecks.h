#pragma once
// What is wrong with a label as it is drawn now, by the rules every label of the game keeps: it
// stays inside its box (less its margins), keeps all its lines, and breaks only where ICU's line
// breaking rules for the language allow (in Thai: between words).
#include <unicode/brkiter.h>
#include <unicode/utext.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/GameObject.h"
#include "engine/render/Fonts.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/render/Utf8.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"

namespace textcheck {

/// True when ICU's `kind` iterator for `language` has a boundary at byte `at` of `text`.
inline bool IsBoundary(bool words, std::string language, const std::string& text, size_t at) {
    std::replace(language.begin(), language.end(), '-', '_');
    if (!words && (language.rfind("ja", 0) == 0 || language.rfind("zh", 0) == 0)) language += "@lb=strict";
    UErrorCode status = U_ZERO_ERROR;
    const icu::Locale locale(language.c_str());
    std::unique_ptr<icu::BreakIterator> it(words ? icu::BreakIterator::createWordInstance(locale, status)
                                                 : icu::BreakIterator::createLineInstance(locale, status));
    UText* ut = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
    it->setText(ut, status);
    const bool boundary = U_SUCCESS(status) && it->isBoundary(static_cast<int32_t>(at));
    utext_close(ut);
    return boundary;
}

/// How far in from the sides of its rectangle a picture's frame ends (canvas units, left then
/// right): sprites keep a clear margin, a shadow and an outline round their face, and a label
/// keeps clear of those, not only of the rectangle. Read along the sprite's middle row.
inline std::pair<float, float> DrawnSideInsets(const eng::Image& image, const eng::Rect& rect) {
    const eng::Sprite* sprite = image.sprite.get();
    if (!sprite || !sprite->texture || sprite->texture->Pixels().empty()) return {0.f, 0.f};
    const std::vector<uint8_t>& px = sprite->texture->Pixels();
    const int tw = sprite->texture->Width();
    const int x0 = static_cast<int>(sprite->pixelRect.x), w = static_cast<int>(sprite->pixelRect.width);
    const int y = static_cast<int>(sprite->pixelRect.y + sprite->pixelRect.height / 2);
    // A framed picture's frame ends where it takes the colour of its middle (past its shadow and outline).
    auto at = [&](int x) { return &px[(static_cast<size_t>(y) * tw + x0 + x) * 4]; };
    const uint8_t* middle = at(w / 2);
    // Round pictures (badges, round buttons) shade their face: there the frame ends where they turn opaque.
    const bool flatFace = image.type == eng::Image::Type::Sliced;
    auto inside = [&](int x) {
        const uint8_t* p = at(x);
        if (!flatFace) return p[3] >= 128;
        return p[3] >= 200 && std::abs(p[0] - middle[0]) + std::abs(p[1] - middle[1]) + std::abs(p[2] - middle[2]) < 90;
    };
    int left = 0, right = 0;
    while (left < w / 2 && !inside(left)) ++left;
    while (right < w / 2 && !inside(w - 1 - right)) ++right;
    const float perPixel = image.type == eng::Image::Type::Sliced
                               ? 1.f / (sprite->pixelsPerUnit * std::max(0.01f, image.pixelsPerUnitMultiplier))
                               : rect.width / static_cast<float>(w);
    return {left * perPixel, right * perPixel};
}

/// The problems of `t` in the current text language, each as one readable line; none when it is fine.
inline std::vector<std::string> Problems(eng::Text& t) {
    std::vector<std::string> out;
    if (t.text.empty()) return out;
    const std::string where = "\"" + t.text + "\" in " + t.gameObject().GetName() + ": ";
    const eng::Text::Fitted& fit = t.Fit();
    if (!fit.fits) out.push_back(where + "leaves its box (" + std::to_string(t.transform().rect().width) + " x " +
                                 std::to_string(t.transform().rect().height) + ") even at size " + std::to_string(fit.size));
    const eng::TextBlock block = eng::Fonts::LayOut(fit.shown, t.StyleOf(fit));
    if (block.truncated) out.push_back(where + "loses lines");
    if (block.lines.size() >= 2 && fit.shown[block.lines.back().first - 1] != '\n') {
        const auto [b, e] = block.lines.back();
        if (eng::Utf8Length(fit.shown.substr(b, e - b)) == 1) out.push_back(where + "leaves a lone character on its last line");
    }
    // Drawn on a box (a picture behind it: its own backdrop among its siblings, else the nearest
    // picture it lies in: a button, a row, a card), it keeps clear of the box's sides.
    const eng::Rect drawn = t.DrawnRect();
    auto cornersIn = [&](const eng::GameObject& box) {
        const eng::Vec2 a = box.transform().InverseTransformPoint(t.transform().TransformPoint({drawn.x, drawn.y}));
        const eng::Vec2 b = box.transform().InverseTransformPoint(t.transform().TransformPoint({drawn.x + drawn.width, drawn.y + drawn.height}));
        return eng::Rect{std::min(a.x, b.x), std::min(a.y, b.y), std::fabs(b.x - a.x), std::fabs(b.y - a.y)};
    };
    auto picture = [](const eng::GameObject& o) {
        const eng::Image* image = o.GetComponent<eng::Image>();
        return o.activeSelf() && image && image->enabled() && image->sprite;
    };
    const eng::GameObject* box = nullptr;
    if (const eng::GameObject* parent = t.gameObject().GetParent()) {
        for (size_t i = 0; i < parent->ChildCount() && !box; ++i) {
            const eng::GameObject* sibling = parent->GetChild(i);
            // A framed backdrop (nine-sliced: a card, a plate), not a glow or an icon.
            if (sibling == &t.gameObject() || !picture(*sibling) ||
                sibling->GetComponent<eng::Image>()->type != eng::Image::Type::Sliced)
                continue;
            const eng::Rect r = sibling->transform().rect(), in = cornersIn(*sibling);
            const eng::Vec2 centre{in.x + in.width / 2, in.y + in.height / 2};
            if (r.width >= t.transform().rect().width && r.height >= t.transform().rect().height && centre.x > r.x &&
                centre.x < r.x + r.width && centre.y > r.y && centre.y < r.y + r.height)
                box = sibling;
        }
    }
    // A label set outside the picture it hangs under (a caption above its button) is not on it.
    auto centreIn = [&](const eng::GameObject& o) {
        const eng::Rect r = o.transform().rect(), in = cornersIn(o);
        const eng::Vec2 centre{in.x + in.width / 2, in.y + in.height / 2};
        return centre.x > r.x && centre.x < r.x + r.width && centre.y > r.y && centre.y < r.y + r.height;
    };
    for (const eng::GameObject* up = t.gameObject().GetParent(); up && !box; up = up->GetParent())
        if (picture(*up) && centreIn(*up)) box = up;
    if (box) {
        const eng::Rect outer = box->transform().rect(), in = cornersIn(*box);
        const float side = std::max(4.f, 0.2f * static_cast<float>(fit.size));  // canvas units
        const auto [insetLeft, insetRight] = DrawnSideInsets(*box->GetComponent<eng::Image>(), outer);
        // Clear of the frame: cards and panels have a thick one, buttons and rows a thin one.
        const float shorter = std::min(outer.width, outer.height);
        const float end = (shorter >= 200 ? 0.1f : 0.05f) * shorter - 0.5f;
        if (in.x < outer.x + insetLeft + side || in.x + in.width > outer.x + outer.width - insetRight - side || in.y < outer.y + end ||
            in.y + in.height > outer.y + outer.height - end)
            out.push_back(where + "touches or leaves the box it is drawn on, " + box->GetName() + " (drawn across " +
                          std::to_string(in.x) + " to " + std::to_string(in.x + in.width) + ", its frame from " +
                          std::to_string(outer.x + insetLeft) + " to " + std::to_string(outer.x + outer.width - insetRight) + "; up " + std::to_string(in.y) + " to " +
                          std::to_string(in.y + in.height) + " of " + std::to_string(outer.y + end) + " to " +
                          std::to_string(outer.y + outer.height - end) + ")");
    }
    // An icon beside it (a picture of the same parent, smaller than the label's parent) keeps clear.
    if (eng::GameObject* parent = t.gameObject().GetParent()) {
        const eng::Affine2 toParent = t.transform().LocalToWorld();
        const eng::Vec2 a = parent->transform().InverseTransformPoint(toParent.Apply({drawn.x, drawn.y}));
        const eng::Vec2 b = parent->transform().InverseTransformPoint(toParent.Apply({drawn.x + drawn.width, drawn.y + drawn.height}));
        for (size_t i = 0; i < parent->ChildCount(); ++i) {
            eng::GameObject* icon = parent->GetChild(i);
            const eng::Image* image = icon->GetComponent<eng::Image>();
            if (icon == &t.gameObject() || !icon->activeSelf() || !image || !image->enabled() || !image->sprite) continue;
            const eng::Rect r = icon->transform().rect();
            const eng::Vec2 c0 = parent->transform().InverseTransformPoint(icon->transform().TransformPoint({r.x, r.y}));
            const eng::Vec2 c1 = parent->transform().InverseTransformPoint(icon->transform().TransformPoint({r.x + r.width, r.y + r.height}));
            const float x0 = std::min(c0.x, c1.x), x1 = std::max(c0.x, c1.x), y0 = std::min(c0.y, c1.y), y1 = std::max(c0.y, c1.y);
            const bool overlaps = std::min(a.x, b.x) < x1 && std::max(a.x, b.x) > x0 && std::min(a.y, b.y) < y1 && std::max(a.y, b.y) > y0;
            // A picture the text sits wholly on is its background; one it runs partly onto is an icon beside it.
            const bool onIt = std::min(a.x, b.x) >= x0 && std::max(a.x, b.x) <= x1 && std::min(a.y, b.y) >= y0 && std::max(a.y, b.y) <= y1;
            if (overlaps && !onIt && r.width < parent->transform().rect().width * 0.5f)
                out.push_back(where + "runs under the icon " + icon->GetName());
        }
    }
    const std::string& language = eng::Fonts::Language();
    for (size_t i = 1; i < block.lines.size(); ++i) {
        const size_t at = block.lines[i].first;
        if (at > 0 && fit.shown[at - 1] == '\n') continue;
        const std::string line = fit.shown.substr(at, block.lines[i].second - at);
        if (!IsBoundary(false, language, fit.shown, at))
            out.push_back(where + "line " + std::to_string(i + 1) + " starts where no line may: \"" + line + "\"");
        else if (language == "th" && !IsBoundary(true, language, fit.shown, at))
            out.push_back(where + "line " + std::to_string(i + 1) + " starts inside a word: \"" + line + "\"");
    }
    return out;
}

/// The problems of every label under `root`, hidden ones included (they show at some time).
inline std::vector<std::string> ProblemsUnder(eng::GameObject& root) {
    std::vector<std::string> out;
    for (eng::Text* t : root.GetComponentsInChildren<eng::Text>(true))
        for (std::string& p : Problems(*t)) out.push_back(std::move(p));
    return out;
}

}  // namespace textcheck
