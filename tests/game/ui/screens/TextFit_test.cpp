// The board titles and the percentage line of the lose window fit on one line, at a size that
// still reads, in every language.
#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Text.h"
#include "game/localization/LocalizationMgr.h"
#include "game/ui/screens/Panel_Lose.h"
#include "tests/game/ui/screens/ScreenFixture.h"

using screentest::ScreenFixture;

namespace {
class TextFit : public ScreenFixture {};

constexpr int kReadable = 18;  ///< canvas units; the lines are drawn at 30 to 34 where they fit

/// `t` would hold `text` on one line at `size`.
bool OneLineAt(eng::Text& t, const std::string& text, int size) {
    const int saved = t.fontSize;
    t.text = text;
    t.fontSize = size;
    const bool fits = t.preferredWidth() <= t.transform().rect().width + 0.5f;
    t.fontSize = saved;
    return fits;
}

TEST_F(TextFit, BoardTitlesAndThePercentageLineFitOneLineInEveryLanguage) {
    const char* boards[] = {"Today's Global Ranking",   "Month's Global Ranking",   "All Time Global Ranking",
                            "Today's Personal Ranking", "Month's Personal Ranking", "All Time Personal Ranking"};
    for (const char* language : {"English", "ChineseSimplified", "ChineseTraditional", "Japanese", "Korean", "Thai",
                                 "Vietnamese", "Indonesian", "Spanish", "Portuguese", "French", "Russian", "German"}) {
        SCOPED_TRACE(language);
        ASSERT_TRUE(Boot({.userName = "Kiwi"}, language));
        auto* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
        ASSERT_NE(lose, nullptr);
        Frames(2);
        eng::GameObject* holder = lose->gameObject().FindDeep(Panel_Lose::kRankHolder);
        eng::GameObject* titleNode = holder ? holder->FindDeep("txt_title") : nullptr;
        ASSERT_NE(titleNode, nullptr);
        eng::Text* title = titleNode->GetComponent<eng::Text>();
        eng::Text* tip = lose->txt_tip.Get();
        ASSERT_TRUE(title && tip);
        // One line: the best fit shrinks along the line instead of wrapping it.
        EXPECT_EQ(title->horizontalOverflow, eng::HorizontalWrapMode::Overflow);
        EXPECT_EQ(tip->horizontalOverflow, eng::HorizontalWrapMode::Overflow);
        for (const char* key : boards) {
            const std::string text = LocalizationMgr::GetString(key).value_or(key);
            EXPECT_TRUE(OneLineAt(*title, text, kReadable)) << text;
        }
        const std::string line = eng::StrFormat(LocalizationMgr::GetString(Panel_Lose::kTipKey).value_or(""), "99.99%");
        EXPECT_TRUE(OneLineAt(*tip, line, kReadable)) << line;
        Ui().DestroyWindow(lose);
    }
}

}  // namespace
