// The result window of the check-point mode: the variant shown, the progress a win makes and
// where each button leads.
#include "game/ui/screens/Panel_Result.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Platform.h"
#include "engine/ui/Canvas.h"
#include "game/core/Settings.h"
#include "game/data/GlobalDataManager.h"
#include "tests/game/ui/screens/EndGameFixture.h"

using screentest::EndGameFixture;

namespace {
class ResultScreen : public EndGameFixture {
protected:
    Panel_Result* Show(UIWindowContextData* data) {
        Panel_Result* r = Ui().ShowWindow<Panel_Result>(data);
        Frames(30);  // the open animation
        return r;
    }
    void TearDown() override {
        eng::SetUrlOpener({});
        Settings::Set("promotion_link", "");
        EndGameFixture::TearDown();
    }
};
}  // namespace

TEST_F(ResultScreen, AWinMovesTheCheckPointOnAndRaisesTheProgressOnlyWhenPassed) {
    struct Case {
        const char* what;
        int passCP, current;
        std::function<UIWindowContextData()> data;
        bool win;
        int currentAfter, passAfter;
    };
    const Case cases[] = {
        {"win at the front", 3, 3, [] { return UIWindowContextData("win", ResultType::Win); }, true, 4, 4},
        {"win replayed", 5, 2, [] { return UIWindowContextData("win", ResultType::Win); }, true, 3, 5},
        {"win as an int", 1, 1, [] { return UIWindowContextData("win", 0); }, true, 2, 2},
        {"loss", 3, 3, [] { return UIWindowContextData("win", ResultType::Lose); }, false, 3, 3},
        {"no result", 3, 3, [] { return UIWindowContextData("other", std::string("?")); }, false, 3, 3},
        // Every check point passed: the progress goes past the last one, the current one stays.
        {"the last check point", 300, 300, [] { return UIWindowContextData("win", ResultType::Win); }, true, 300, 301},
        // The game stored the win already: the window names the level won and moves nothing again.
        {"win stored by the game", 41, 41,
         [] {
             UIWindowContextData d("win", ResultType::Win);
             d.Set(Panel_Result::kCheckPointName, 40);
             return d;
         },
         true, 41, 41},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ASSERT_NE(StartGame({.passCP = c.passCP, .userName = "Kiwi"}), nullptr);
        GlobalDataManager& data = GlobalDataManager::Instance();
        data.curCheckPoint = c.current;
        UIWindowContextData show = c.data();
        Panel_Result* r = Show(&show);
        ASSERT_NE(r, nullptr);
        EXPECT_EQ(r->_isWin, c.win);
        EXPECT_EQ(Shows(r, "tra_win"), c.win);
        EXPECT_EQ(Shows(r, "tra_lose"), !c.win);
        EXPECT_EQ(data.curCheckPoint, c.currentAfter);
        EXPECT_EQ(data.passCP(), c.passAfter);
        EXPECT_EQ(r->WindowProperty().windowType, UIWindowType::Popup);
        ASSERT_NE(r->m_PanelCanvas, nullptr);
        EXPECT_EQ(r->m_PanelCanvas->sortingLayerName, "pop");
    }
}

TEST_F(ResultScreen, ButtonsLeadOnAgainOrHomeAndThePromotionOpensOnlyItsLink) {
    std::vector<std::string> opened;
    eng::SetUrlOpener([&opened](std::string_view url) {
        opened.emplace_back(url);
        return true;
    });
    UIWindowContextData win("win", ResultType::Win);
    UIWindowContextData lose("win", ResultType::Lose);

    // No promotion link set (as shipped): no "More Games" button.
    ASSERT_NE(StartGame(), nullptr);
    EXPECT_FALSE(Shows(Show(&win), "btn_wrif"));
    Ui().DestroyWindow<Panel_Result>();
    Frames(30);
    Settings::Set("promotion_link", "https://example.org/more");

    // Next and restart close the window and play on in the same game window.
    for (auto [button, data] : {std::pair{"btn_next", &win}, std::pair{"btn_restart", &lose}}) {
        SCOPED_TRACE(button);
        Panel_MainGame* game = StartGame();
        ASSERT_NE(game, nullptr);
        GlobalDataManager::Instance().score(40);
        Panel_Result* r = Show(data);
        Tap(r, "btn_wrif");
        EXPECT_EQ(Window<Panel_Result>(), r);  // the promotion leaves the window open
        Tap(r, button);
        Frames(30);
        EXPECT_EQ(Window<Panel_Result>(), nullptr);
        EXPECT_EQ(Window<Panel_MainGame>(), game);
        EXPECT_EQ(GlobalDataManager::Instance().score(), 0);
    }
    EXPECT_EQ(opened, std::vector<std::string>(2, "https://example.org/more"));

    // Home: the game window goes and the welcome screen comes back.
    ASSERT_NE(StartGame(), nullptr);
    Tap(Show(&lose), "btn_main");
    Frames(30);
    EXPECT_EQ(Window<Panel_Result>(), nullptr);
    EXPECT_EQ(Window<Panel_MainGame>(), nullptr);
    ASSERT_NE(Window<Panel_Welcome>(), nullptr);
    EXPECT_TRUE(Window<Panel_Welcome>()->IsShown());

    // A link that is not https is refused.
    opened.clear();
    Settings::Set("promotion_link", "http://example.org/more");
    Tap(Show(&win), "btn_wrif");
    EXPECT_TRUE(opened.empty());
    EXPECT_EQ(log->Count("only https:// and mailto: addresses are opened"), 1);
}

TEST_F(ResultScreen, BothVariantsDrawForAScreenshot) {
    if (!std::getenv("POMELADE_SCREENSHOT_DIR")) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    UIWindowContextData win("win", ResultType::Win);
    UIWindowContextData lose("win", ResultType::Lose);
    ASSERT_NE(StartGame(), nullptr);
    Show(&win);
    Picture("result_win");
    Ui().DestroyWindow<Panel_Result>();
    Frames(30);
    Show(&lose);
    Picture("result_lose");
}
