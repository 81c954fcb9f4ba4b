// The lose window of the endless game: its texts, its carousel and its restart.
#include "game/ui/screens/Panel_Lose.h"

#include <typeinfo>

#include "game/ui/screens/Panel_EditName.h"
#include "game/ui/screens/Panel_Result.h"

#include <gtest/gtest.h>

#include <string>

#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "game/data/GlobalDataManager.h"
#include "game/leaderboard/PlayerDataManager.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/localization/LocalizationMgr.h"
#include "tests/game/ui/screens/EndGameFixture.h"

using screentest::EndGameFixture;

namespace {
// Adds nothing to EndGameFixture. The separate name only groups these tests, and keeps them apart
// from EndWindowsTest below, which stands on the same base.
class LoseScreen : public EndGameFixture {};

// An empty handle gives "<no text>", so a label that is not wired up fails as a readable mismatch
// in EXPECT_EQ instead of being dereferenced.
std::string TextOf(const eng::Handle<eng::Text>& text) { return text ? text->text : std::string("<no text>"); }

/// Where the centre of `node` is on the screen, pixels.
eng::Vec2 ScreenCentre(const eng::GameObject& node) {
    // The rectangle's centre is used rather than the node's position, because the pivot need not
    // lie in the middle. A failed EXPECT does not leave the helper, so the caller still gets a
    // point, taken from the default matrix.
    eng::Affine2 m;
    EXPECT_TRUE(eng::LocalToScreenMatrix(node.transform(), m));
    return m.Apply(node.transform().rect().Center());
}
}  // namespace

TEST_F(LoseScreen, TheShareBeatenIsWrittenAsTheLanguageWritesNumbers) {
    const std::pair<const char*, const char*> cases[] = {
        {"English", "12.34%"}, {"French", "12,34\u00A0%"}, {"German", "12,34\u00A0%"}, {"Japanese", "12.34%"}};
    for (const auto& [language, shown] : cases) {
        ASSERT_TRUE(Boot({.userName = "Kiwi"}, language));
        EXPECT_EQ(Panel_Lose::PercentText(12.34), shown) << language;
        EXPECT_EQ(Panel_Lose::PercentText(50), language == std::string("French") || language == std::string("German") ? "50\u00A0%" : "50%");
    }
}

TEST_F(LoseScreen, ShowsTheScoresTheNameAndSixBoardPagesAndTheShareBeatenOnceKnown) {
    ASSERT_NE(StartGame({.highestScore = 5000, .userName = "Kiwi"}), nullptr);
    GlobalDataManager& data = GlobalDataManager::Instance();
    data.score(1234);
    Panel_Lose* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
    ASSERT_NE(lose, nullptr);
    Frames(30);  // the open animation; the boards come meanwhile
    EXPECT_EQ(lose->WindowProperty().windowType, UIWindowType::Popup);
    EXPECT_EQ(TextOf(lose->txt_score), "1234");
    EXPECT_EQ(TextOf(lose->txt_highest), "5000");
    EXPECT_EQ(TextOf(lose->txt_Nmae), "Kiwi");
    // No share of players beaten until the service has counted it; then in the key's words (its
    // word gaps are no-break spaces; the English text words it its own way).
    ASSERT_TRUE(lose->txt_tip);
    EXPECT_FALSE(lose->txt_tip->gameObject().activeInHierarchy());
    ASSERT_TRUE(LocalizationMgr::GetString(Panel_Lose::kTipKey).has_value());
    lose->ShowPercent("33.33");
    EXPECT_TRUE(lose->txt_tip->gameObject().activeInHierarchy());
    EXPECT_EQ(TextOf(lose->txt_tip), "You beat 33.33% of players worldwide!");

    ASSERT_TRUE(lose->rank);
    EXPECT_EQ(lose->rank->rankDatas.size(), 6u);
    EXPECT_EQ(lose->rank->nowIndex, 0);
}

TEST_F(LoseScreen, TheBoardsTurnByAFingerSwipeAndByTheArrowsOnScreen) {
    ASSERT_NE(StartGame(), nullptr);
    RouteInput();
    Panel_Lose* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
    ASSERT_NE(lose, nullptr);
    Frames(30);
    Rank_DragModel* boards = lose->rank.Get();
    ASSERT_TRUE(boards && boards->rankDatas.size() == 6);
    // The length of a full turn in frames, at 70 frames for a second, with 5 to spare because the
    // cast cuts off the fraction. A half of 0.25 s would give 35 + 5 = 40 frames.
    const int turn = static_cast<int>(2 * Rank_DragModel::kTurnHalf * 70) + 5;

    // A swipe to the left over the rows brings the next page.
    const eng::Vec2 from = ScreenCentre(boards->rankTextCanvasGroup->gameObject());
    // The press gets a frame of its own before the first move, so the drag starts from a pointer
    // that is already down.
    eng::Input::QueuePointerDown(0, from);
    Frames(1);
    for (int step = 1; step <= 4; ++step) {
        // Four moves of 15 pixels, one a frame, end 60 pixels to the left. The release below is at
        // that same point, so it adds no movement.
        eng::Input::QueuePointerMove(0, {from.x - 15.f * step, from.y});
        Frames(1);
    }
    eng::Input::QueuePointerUp(0, {from.x - 60, from.y});
    Frames(turn);
    EXPECT_EQ(boards->nowIndex, 1);

    // A tap on the right arrow, and a second one inside the turn, move one page on.
    const eng::Vec2 arrow = ScreenCentre(boards->btn_Right->gameObject());
    // The taps are 10 frames apart, so the second lands while the first is still turning the page.
    // From the swipe's page 1 the result must be 2; a 3 would mean that both taps counted.
    for (int tap = 0; tap < 2; ++tap) {
        eng::Input::QueuePointerDown(0, arrow);
        eng::Input::QueuePointerUp(0, arrow);
        Frames(10);
    }
    Frames(turn);
    EXPECT_EQ(boards->nowIndex, 2);
    // If the key has no text, the expected value becomes "?" and the comparison fails, rather than
    // an empty optional being read.
    EXPECT_EQ(boards->title->text, LocalizationMgr::GetString("All Time Global Ranking").value_or("?"));
}

TEST_F(LoseScreen, DrawsForAScreenshot) {
    if (!std::getenv("POMELADE_SCREENSHOT_DIR")) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    ASSERT_NE(StartGame({.highestScore = 5000, .userName = "Kiwi"}), nullptr);
    PlayerDataManager::Instance().SaveScore(1234);
    GlobalDataManager::Instance().score(1234);
    ASSERT_NE(Ui().ShowWindow<Panel_Lose>(nullptr), nullptr);
    Frames(30);
    Picture("lose");
}

TEST_F(LoseScreen, RestartClearsTheLostGameAndGoesBackIntoTheSameWindow) {
    Panel_MainGame* game = StartGame();
    ASSERT_NE(game, nullptr);
    GlobalDataManager& data = GlobalDataManager::Instance();
    // A score of 77 and a set flag differ from what is expected after the restart, so the checks
    // below cannot pass on state that was never touched.
    data.score(77);
    data.islose = true;
    Panel_Lose* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
    ASSERT_NE(lose, nullptr);
    Frames(30);  // the open animation
    Tap(lose, "btn_restart");
    Frames(30);  // the close animation
    EXPECT_FALSE(data.islose);
    EXPECT_EQ(data.score(), 0);
    EXPECT_EQ(Window<Panel_Lose>(), nullptr);
    // Compares the pointer, not just the presence of a window: the restart must reuse the game
    // window that was open, not build a second one.
    EXPECT_EQ(Window<Panel_MainGame>(), game);
    EXPECT_EQ(game->txt_score ? game->txt_score->text : "", "0");
}

TEST_F(LoseScreen, RestartWithoutAGameWindowLeadsToTheWelcomeScreen) {
    // Boot without StartGame leaves no game window, which is the condition that sends the restart
    // down its other path.
    ASSERT_TRUE(Boot({.userName = "Kiwi"}));
    Panel_Lose* lose = Ui().ShowWindow<Panel_Lose>(nullptr);
    ASSERT_NE(lose, nullptr);
    Frames(30);
    Tap(lose, "btn_restart");
    Frames(30);
    EXPECT_EQ(Window<Panel_Lose>(), nullptr);
    ASSERT_NE(Window<Panel_Welcome>(), nullptr);
    EXPECT_TRUE(Window<Panel_Welcome>()->IsShown());
    // The log line shows that the welcome screen came from the fallback, and that it was taken
    // once for the one tap.
    EXPECT_EQ(log->Count("no game window to restart"), 1);
}

namespace {
// Only the settings window and the check-point popup animate; the end-of-game windows and the
// name popup are there in full from their first frame and gone as soon as they are hidden.
class EndWindowsTest : public EndGameFixture {
protected:
    // Shows W with `data`, then hides it, checking both ends. An ASSERT that fails in here returns
    // from this helper only, so the calling test goes on to its next window.
    template <class W>
    void OpensAndClosesAtOnce(UIWindowContextData* data);
};

template <class W>
void EndWindowsTest::OpensAndClosesAtOnce(UIWindowContextData* data) {
    UIManager& ui = UIManager::Instance();
    W* window = ui.ShowWindow<W>(data);
    ASSERT_NE(window, nullptr);
    // A single frame is the point of the check: a window that pops in would still be below full
    // scale here, while after 30 frames it would look the same as one without an animation.
    Frames(1);
    eng::GameObject* anim = window->gameObject().FindDeep("tra_animation");
    ASSERT_NE(anim, nullptr);
    EXPECT_FLOAT_EQ(anim->transform().localScale().x, 1.f) << typeid(W).name() << " pops in";
    bool hidden = false;
    // No frame runs between this call and the check, so the callback has to come from inside
    // HideWindow. A closing animation would put it off to a later frame.
    ui.HideWindow(window, [&hidden] { hidden = true; }, nullptr);
    EXPECT_TRUE(hidden) << typeid(W).name() << " shrinks away before it goes";
}

TEST_F(EndWindowsTest, LoseResultAndNameWindowsHaveNoOpenOrCloseAnimation) {
    ASSERT_NE(StartGame(), nullptr);
    OpensAndClosesAtOnce<Panel_Lose>(nullptr);
    UIWindowContextData result("win", ResultType::Lose);
    OpensAndClosesAtOnce<Panel_Result>(&result);
    OpensAndClosesAtOnce<Panel_EditName>(nullptr);
}
}  // namespace
