// How texts break into lines and in which order their pieces are drawn, in the scripts the game
// shows: words kept whole in Thai, characters that may not start or end a line kept with their
// neighbours in Japanese, right-to-left names ordered right to left.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <unistd.h>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/render/Fonts.h"
#include "engine/render/Texture.h"

using namespace eng;

namespace {

struct TextLayout : ::testing::Test {
    std::string savedLanguage = Fonts::Language();
    void TearDown() override {
        Fonts::SetLanguage(savedLanguage);
        Fonts::ClearCache();
    }
    static std::vector<std::string> Lines(std::string_view text, int wrap, int px = 24) {
        TextStyleDef s;
        s.pixelSize = px;
        s.wrapWidth = wrap;
        const auto block = Fonts::Render(text, s);
        std::vector<std::string> out;
        for (auto [b, e] : block->lines) out.emplace_back(text.substr(b, e - b));
        return out;
    }
};

TEST_F(TextLayout, LinesBreakOnlyWhereTheLanguageAllows) {
    struct Case {
        const char* language;
        std::string text;
        std::vector<std::string> wholes;       ///< pieces never split across lines
        std::vector<std::string> neverStart;   ///< may not begin a line
        std::vector<std::string> neverEnd;     ///< may not end a line
    };
    const Case cases[] = {
        {"th", "ผลไม้สองลูกที่เหมือนกันจะรวมกันเป็นผลไม้ที่ใหญ่ขึ้น", {"ผลไม้", "เหมือน", "ใหญ่"}, {}, {}},
        {"ja", "同じフルーツがくっつくと、大きなフルーツになります。「スイカ」を作ろう！",
         {}, {"、", "。", "」", "！", "ー", "っ"}, {"「"}},
        {"zh-cn", "两个相同的水果碰到一起会合成一个更大的水果。“西瓜”是最大的！", {}, {"。", "”", "！"}, {"“"}},
        {"fr", "Deux fruits identiques qui se touchent fusionnent\u00a0!", {"fusionnent\u00a0!", "identiques"}, {}, {}},
    };
    for (const Case& c : cases) {
        Fonts::SetLanguage(c.language);
        for (int wrap = 60; wrap <= 420; wrap += 23) {
            SCOPED_TRACE(std::string(c.language) + " at " + std::to_string(wrap) + " px");
            const std::vector<std::string> lines = Lines(c.text, wrap);
            ASSERT_FALSE(lines.empty());
            std::string joined;
            for (size_t i = 0; i < lines.size(); ++i) {
                const std::string& line = lines[i];
                joined += line + "|";
                for (const std::string& s : c.neverStart)
                    EXPECT_NE(line.rfind(s, 0), 0u) << "line " << i << " starts with " << s << ": " << line;
                for (const std::string& s : c.neverEnd)
                    EXPECT_FALSE(line.size() >= s.size() && line.compare(line.size() - s.size(), s.size(), s) == 0)
                        << "line " << i << " ends with " << s << ": " << line;
            }
            if (wrap >= 140) {
                for (const std::string& w : c.wholes) EXPECT_NE(joined.find(w), std::string::npos) << w << " split: " << joined;
            }
        }
    }
}

TEST_F(TextLayout, AWordWiderThanTheLineIsCutAndSaysSo) {
    Fonts::SetLanguage("en");
    TextStyleDef s;
    s.pixelSize = 24;
    s.wrapWidth = 200;
    EXPECT_FALSE(Fonts::Render("one two three four five", s)->cutInsideWord);
    const auto block = Fonts::Render("Supercalifragilisticexpialidocious", s);
    EXPECT_TRUE(block->cutInsideWord);
    EXPECT_GE(block->lineCount, 2);
    EXPECT_LE(block->width, 200);
}

/// Columns of `block` that hold ink, left to right, as the height of ink in each.
std::vector<int> InkHeights(const TextBlock& block) {
    std::vector<int> heights(static_cast<size_t>(block.width), 0);
    const auto& px = block.texture->Pixels();
    for (int x = 0; x < block.width; ++x)
        for (int y = 0; y < block.height; ++y) heights[static_cast<size_t>(x)] += px[(static_cast<size_t>(y) * block.width + x) * 4 + 3] > 100;
    return heights;
}

TEST_F(TextLayout, RightToLeftTextIsDrawnRightToLeft) {
    Fonts::SetLanguage("en");
    TextStyleDef s;
    s.pixelSize = 48;
    // A full stop after a Hebrew word stands at its left; after a Latin word, at its right.
    for (const auto& [text, stopLeft] : std::vector<std::pair<std::string, bool>>{{"שלום.", true}, {"Hello.", false}}) {
        SCOPED_TRACE(text);
        ASSERT_TRUE(Fonts::CanDraw(text));
        const auto block = Fonts::Render(text, s);
        ASSERT_TRUE(block->texture);
        const std::vector<int> ink = InkHeights(*block);
        size_t first = 0, last = ink.size() - 1;
        while (first < ink.size() && ink[first] == 0) ++first;
        while (last > first && ink[last] == 0) --last;
        ASSERT_LT(first, last);
        // The stop is a short mark: the columns at its end hold little ink.
        const int leftInk = ink[first + 1], rightInk = ink[last - 1];
        if (stopLeft) EXPECT_LT(leftInk, rightInk);
        else EXPECT_GT(leftInk, rightInk);
    }
}

TEST_F(TextLayout, EmojiAreDrawnInColourAtTheLineSize) {
    Fonts::SetLanguage("en");
    if (!Fonts::CanDraw("🍉")) GTEST_SKIP() << "no emoji font installed (fonts-noto-color-emoji)";
    TextStyleDef s;
    s.pixelSize = 24;
    const auto plain = Fonts::Render("ab", s);
    const auto block = Fonts::Render("ab🍉", s);
    ASSERT_TRUE(block->texture && block->colourTexture);
    EXPECT_EQ(plain->colourTexture, nullptr);
    EXPECT_LE(block->height, plain->height + 1) << "the emoji is shrunk to the line";
    EXPECT_LE(block->width - plain->width, 2 * s.pixelSize);
    // The watermelon's red and green are there, right of the letters.
    const auto& px = block->colourTexture->Pixels();
    bool red = false, green = false;
    for (size_t i = 0; i + 3 < px.size(); i += 4) {
        if (px[i + 3] < 200) continue;
        red = red || (px[i] > 180 && px[i + 1] < 120);
        green = green || (px[i + 1] > 120 && px[i] < 120);
    }
    EXPECT_TRUE(red && green);
}

/// Pixels of the block's white layer with some coverage.
size_t Ink(const TextBlock& block) {
    if (!block.texture) return 0;
    size_t n = 0;
    const auto& px = block.texture->Pixels();
    for (size_t i = 3; i < px.size(); i += 4) n += px[i] > 0;
    return n;
}

// Unassigned emoji code points and private-use ones are in no font: each character becomes one
// outlined box, whatever it is joined of, and joiners, selectors and tones add nothing.
TEST_F(TextLayout, ACharacterNoFontHasIsOneBox) {
    Fonts::SetLanguage("en");
    TextStyleDef s;
    s.pixelSize = 24;
    const std::string box = "\U000F0001";
    ASSERT_FALSE(Fonts::CanDraw(box));
    const auto one = Fonts::Render(box, s);
    ASSERT_EQ(one->missingCharacters, 1);
    ASSERT_GT(Ink(*one), 0u) << "the box is drawn";
    ASSERT_GT(one->width, 0);
    struct Case {
        const char* label;
        std::string text;
        int boxes;
    };
    const Case cases[] = {
        {"joined by zero-width joiners", "\U0001FC00\u200D\U0001FC01\u200D\U0001FC02", 1},
        {"two side by side", "\U0001FC00\U0001FC01", 2},
        {"with a selector and a skin tone", "\U0001FC00\uFE0F\U0001F3FB", 1},
        {"with combining marks", "\U000F0001\u0301\u0308", 1},
        {"a keycap", "\U000F0001\uFE0F\u20E3", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        const auto block = Fonts::Render(c.text, s);
        EXPECT_EQ(block->missingCharacters, c.boxes);
        EXPECT_EQ(block->width, c.boxes * one->width);
        EXPECT_EQ(Ink(*block), c.boxes * Ink(*one));
    }
    // Between letters the box takes its own room, in a right-to-left name too.
    for (const std::string word : {"ab", "\u05D0\u05D1"}) {
        const auto plain = Fonts::Render(word, s);
        const auto mixed = Fonts::Render(word.substr(0, word.size() / 2) + "\U0001FC00\u200D\U0001FC01" + word.substr(word.size() / 2), s);
        EXPECT_EQ(mixed->missingCharacters, 1);
        EXPECT_EQ(mixed->width, plain->width + one->width);
    }
}

// Without the colour emoji font (fontconfig told to reject it), an emoji no other font has is
// one box per emoji, not a box per code point; with the font back it is drawn in colour again.
TEST_F(TextLayout, EmojiWithoutTheColourFontAreOneBoxEach) {
    Fonts::SetLanguage("en");
    const bool hadColour = Fonts::CanDraw("🍉");
    const char* old = std::getenv("FONTCONFIG_FILE");
    const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
    const std::filesystem::path conf = std::filesystem::temp_directory_path() / ("no-colour-emoji-" + std::to_string(::getpid()) + ".conf");
    std::ofstream(conf) << R"(<?xml version="1.0"?><!DOCTYPE fontconfig SYSTEM "fonts.dtd"><fontconfig>)"
                        << "<include ignore_missing=\"yes\">" << (saved ? *saved : std::string("/etc/fonts/fonts.conf")) << "</include>"
                        << "<selectfont><rejectfont><glob>*/NotoColorEmoji*</glob></rejectfont></selectfont></fontconfig>";
    ::setenv("FONTCONFIG_FILE", conf.c_str(), 1);
    Fonts::FacesChanged();
    TextStyleDef s;
    s.pixelSize = 24;
    EXPECT_FALSE(Fonts::CanDraw("🍉"));
    const auto one = Fonts::Render("🍉", s);
    const auto joined = Fonts::Render("👩🏽\u200D🍳🍉", s);  // a cook of one skin tone, a watermelon
    const auto named = Fonts::Render("Kiwi 🍉🍉🍉", s);
    const float name = Fonts::LineWidth("Kiwi ", s);  // with its space
    const bool cookInSomeFont = Fonts::CanDraw("👩") || Fonts::CanDraw("🍳");
    if (saved) ::setenv("FONTCONFIG_FILE", saved->c_str(), 1);
    else ::unsetenv("FONTCONFIG_FILE");
    std::filesystem::remove(conf);
    Fonts::FacesChanged();

    EXPECT_EQ(one->missingCharacters, 1);
    EXPECT_EQ(one->colourTexture, nullptr);
    EXPECT_GT(Ink(*one), 0u);
    if (!cookInSomeFont) {
        EXPECT_EQ(joined->missingCharacters, 2);
    }
    EXPECT_EQ(named->missingCharacters, 3);
    EXPECT_NEAR(named->width, name + 3 * one->width, 1);
    if (!hadColour) return;
    EXPECT_TRUE(Fonts::CanDraw("🍉"));
    const auto back = Fonts::Render("🍉", s);
    EXPECT_EQ(back->missingCharacters, 0);
    EXPECT_NE(back->colourTexture, nullptr);
}

}  // namespace
