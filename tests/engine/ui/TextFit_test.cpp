// How a label fits its text into its box: shrinking, then breaking, ellipsising names, never a
// stray last line, and a margin kept at its sides.
#include <gtest/gtest.h>

#include <string>

#include "UiTestKit.h"
#include "engine/core/GameObject.h"
#include "engine/render/Fonts.h"
#include "engine/ui/Text.h"

using namespace eng;

namespace {

struct TextFit : uitest::UiTest {
    std::string savedLanguage = Fonts::Language();
    void SetUp() override {
        UiTest::SetUp();
        Fonts::SetLanguage("en");
    }
    void TearDown() override {
        Fonts::SetLanguage(savedLanguage);
        UiTest::TearDown();
    }
    Text* Label(Vec2 size, int fontSize, HorizontalWrapMode wrap, const std::string& s) {
        GameObject* canvas = MakeCanvas("C", 0);
        GameObject* go = scene.CreateGameObject("label", canvas);
        go->transform().SetSizeDelta(size);
        auto* t = go->AddComponent<Text>();
        t->fontSize = fontSize;
        t->horizontalOverflow = wrap;
        t->alignment = TextAnchor::MiddleCenter;
        t->text = s;
        return t;
    }
    static float Width(Text& t, const std::string& s, int size) {
        TextStyleDef style = t.StyleOf(t.Fit());
        style.pixelSize = size;
        style.wrapWidth = 0;
        return Fonts::LineWidth(s, style);
    }
};

TEST_F(TextFit, AOneLineLabelShrinksThenBreaksAndKeepsClearOfItsSides) {
    struct Case {
        const char* what;
        const char* text;
        float share;  ///< of the text's one-line width at the designed size
        bool shrinks, breaks;
    };
    const Case cases[] = {
        {"fits as designed", "Free", 1.5f, false, false},
        {"a little too wide: smaller, one line", "Gratuitement", 0.9f, true, false},
        {"far too wide: at the floor, in lines", "Regardez une vidéo pour continuer", 0.45f, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Text* probe = Label({100, 100}, 40, HorizontalWrapMode::Overflow, c.text);
        const float designed = Width(*probe, c.text, 40);
        scene.DestroyImmediate(probe->gameObject().GetParent());
        Text* t = Label({designed * c.share, 200}, 40, HorizontalWrapMode::Overflow, c.text);
        const Text::Fitted& fit = t->Fit();
        EXPECT_TRUE(fit.fits);
        EXPECT_EQ(fit.size < 40, c.shrinks) << fit.size;
        EXPECT_GE(fit.size, static_cast<int>(40 * Text::kFloorShare));
        EXPECT_EQ(fit.wrap, c.breaks);
        // The drawn block keeps the margin at both sides.
        const Rect drawn = t->DrawnRect(), box = t->transform().rect();
        EXPECT_GE(drawn.x, box.x + fit.size * Text::kEdgeShare - 0.6f);
        EXPECT_LE(drawn.x + drawn.width, box.x + box.width - fit.size * Text::kEdgeShare + 0.6f);
        scene.DestroyImmediate(t->gameObject().GetParent());
    }
}

TEST_F(TextFit, AnEllipsisedNameStaysOnOneLineAndEndsInAnEllipsisOnlyWhenItMust) {
    Text* t = Label({200, 40}, 30, HorizontalWrapMode::Wrap, "Kiwi");
    t->ellipsize = true;
    EXPECT_EQ(t->Fit().shown, "Kiwi");
    t->text = "Wwwwwwwwwwwwwwwwwwwwwwww";  // 24 wide letters
    const Text::Fitted& fit = t->Fit();
    EXPECT_FALSE(fit.wrap);
    EXPECT_TRUE(fit.fits);
    ASSERT_GT(fit.shown.size(), 3u);
    EXPECT_EQ(fit.shown.substr(fit.shown.size() - 3), "\u2026");
    EXPECT_LE(Width(*t, fit.shown, fit.size) / 1.f, 200 - 2 * fit.size * Text::kEdgeShare + 0.6f);
    // An emoji joined of several code points is never cut in the middle.
    t->text = "ab 👩\u200D👩\u200D👧 cdefghijklmnopqrstuvwxyz";
    const std::string shown = t->Fit().shown;
    EXPECT_TRUE(shown == "ab\u2026" || shown.rfind("ab 👩\u200D👩\u200D👧", 0) == 0) << shown;
}

TEST_F(TextFit, AWrappedTextNeverEndsInAStrayWordOrCharacterWhenASmallerSizeAvoidsIt) {
    for (const char* s : {"Let go, or press Space, to drop it. Two equal fruits merge into a bigger one!",
                          "同じフルーツがくっつくと、大きなフルーツになるよ"}) {
        SCOPED_TRACE(s);
        Text* t = Label({600, 110}, 34, HorizontalWrapMode::Wrap, s);
        const Text::Fitted& fit = t->Fit();
        ASSERT_TRUE(fit.fits);
        const TextBlock block = Fonts::LayOut(fit.shown, t->StyleOf(fit));
        ASSERT_GE(block.lines.size(), 1u);
        const auto [b, e] = block.lines.back();
        if (block.lines.size() > 1) {
            EXPECT_GT(e - b, 9u) << "last line: " << fit.shown.substr(b, e - b);
        }
        scene.DestroyImmediate(t->gameObject().GetParent());
    }
}

TEST_F(TextFit, ABestFitLabelThatMayOverflowDownwardsStillShrinksIntoItsBox) {
    // A ribbon's title: wrapping allowed, lines may run below the box, sizes 20 to 40. Too wide
    // for one line at 40, it must come out smaller on one line, not in two lines over the ribbon.
    Text* t = Label({330, 60}, 40, HorizontalWrapMode::Wrap, "Choisis un niveau");
    t->fontStyle = FontStyle::Bold;
    t->verticalOverflow = VerticalWrapMode::Overflow;
    t->resizeTextForBestFit = true;
    t->resizeTextMinSize = 20;
    t->resizeTextMaxSize = 40;
    const Text::Fitted& fit = t->Fit();
    EXPECT_TRUE(fit.fits);
    EXPECT_LT(fit.size, 40);
    EXPECT_EQ(Fonts::LayOut(fit.shown, t->StyleOf(fit)).lines.size(), 1u);
    EXPECT_LE(t->DrawnRect().height, 60.5f);
}

}  // namespace
