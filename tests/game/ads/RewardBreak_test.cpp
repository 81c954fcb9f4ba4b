// The reward break, the game's own rewarded video, in the running game: it holds game time, takes
// every tap, pays when waited out and fails on purpose when the settings say so.
#include <cstdlib>
#include <filesystem>

#include "engine/core/Time.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Image.h"
#include "game/ads/Panel_RewardBreak.h"
#include "game/core/Settings.h"
#include "game/play/Knife.h"
#include "tests/game/ads/VideoFixture.h"

namespace {
using namespace videotest;

// Without a provider of the test's own the manager takes the default one: the reward break.
class RewardBreak : public maingame_test::MainGame {
protected:
    static WMSDKManager& Ads() { return WMSDKManager::Instance(); }
    [[nodiscard]] static bool TipShown() { return UIManager::Instance().IsWindowShown<Panel_NoADTip>(); }
    /// Frames for `seconds` of real time (game time may be held).
    void RealFor(float seconds) {
        for (int i = 0; i < static_cast<int>(seconds * 70 + 0.5f); ++i) Frame();
    }
    void PressK() {
        eng::Input::QueueKey(eng::Key::K, true);
        Frame();
        eng::Input::QueueKey(eng::Key::K, false);
        Frame();
    }
    [[nodiscard]] static Panel_RewardBreak* Break() {
        Panel_RewardBreak* w = UIManager::Instance().GetWindow<Panel_RewardBreak>(false, false);
        return w && w->IsShown() && !w->gameObject().IsDestroying() ? w : nullptr;
    }
};

class FailingBreak : public RewardBreak, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        // The provider reads its failure setting when the manager starts it, inside the runtime.
        const std::string fail = GetParam();
        WMSDKManager::providerFactory = [fail] {
            Settings::Set("rewarded_video_fail", fail);
            return MakeRewardedVideoProvider("break");
        };
        MainGame::SetUp();
    }
    void TearDown() override {
        MainGame::TearDown();
        WMSDKManager::providerFactory = nullptr;
        Settings::Set("rewarded_video_fail", "");  // later tests in this process get a working break
    }
};

TEST_F(RewardBreak, HoldsTheGameTakesEveryTapAndPaysWhenWaitedOut) {
    Gdm().knife(0);
    RealFor(1.f);  // the first break has loaded
    Watermelon* falling = PlaceFruit(3, {200, 0});
    falling->rigidbody()->SetGravityScale(1);
    Watermelon* hanging = game->GetCurWM();
    PressK();
    ASSERT_NE(Break(), nullptr);
    EXPECT_TRUE(eng::Time::held());
    const float y = falling->transform().localPosition().y;
    RealFor(2.f);
    EXPECT_EQ(falling->transform().localPosition().y, y) << "the pile moves under the break";
    Tap(FieldPoint(0));
    eng::Input::QueueKey(eng::Key::Space, true);
    Frame();
    eng::Input::QueueKey(eng::Key::Space, false);
    RealFor(0.5f);
    EXPECT_EQ(game->GetCurWM(), hanging);
    EXPECT_NE(hanging->gameObject().GetParent(), game->tra_wm.Get()) << "a tap went through the break";
    EXPECT_EQ(game->_knife.Get(), nullptr) << "paid before the countdown ended";

    RealFor(Panel_RewardBreak::kSeconds - 2.5f + Panel_RewardBreak::kLinger + 0.2f);
    EXPECT_EQ(Break(), nullptr);
    EXPECT_FALSE(eng::Time::held());
    RunFor(0.3f);
    EXPECT_NE(game->_knife.Get(), nullptr);
    EXPECT_LT(falling->transform().localPosition().y, y) << "the game goes on after the break";
}

TEST_F(RewardBreak, ClosedBeforeTheEndItGrantsNothingAndTheNextOneLoads) {
    Gdm().knife(0);
    RealFor(1.f);
    PressK();
    RealFor(2.f);
    ClickIn<Panel_RewardBreak>("btn_close");
    RealFor(0.2f);
    EXPECT_EQ(Break(), nullptr);
    EXPECT_FALSE(eng::Time::held());
    EXPECT_FALSE(game->_lockBtnKnife);
    RealFor(Panel_RewardBreak::kSeconds);
    EXPECT_EQ(game->_knife.Get(), nullptr);
    EXPECT_EQ(Gdm().knife(), 0);

    PressK();
    EXPECT_NE(Break(), nullptr) << "the next break was loaded after the close";
}

TEST_F(RewardBreak, AStepRefillComesAfterABreak) {
    UIManager& ui = UIManager::Instance();
    ui.DestroyWindow(game);
    RunFor(0.1f);
    UIWindowContextData context("cp", false);
    ASSERT_NE(ui.ShowWindow<Panel_MainGame>(&context), nullptr);
    RunFor(0.3f);
    game = Gdm().mainGame.Get();
    game->refillsThisGame = 1;  // the free one was taken
    game->step(1);
    Tap(FieldPoint(0));
    RunFor(4.5f);
    ASSERT_TRUE(game->tra_stepLose->activeSelf());
    // Clicked without waiting on game time, which the break holds.
    eng::GameObject* button = Node("btn_stepAlive");
    const eng::Vec2 p = ScreenOf(*button, button->transform().rect().Center());
    eng::Input::QueuePointerDown(-1, p);
    eng::Input::QueuePointerUp(-1, p);
    Frame();
    ASSERT_NE(Break(), nullptr);
    const float ring = game->img_stepLive->fillAmount;
    RealFor(3.f);
    EXPECT_EQ(game->img_stepLive->fillAmount, ring) << "the offer's countdown runs under the break";
    RealFor(Panel_RewardBreak::kSeconds - 3.f + Panel_RewardBreak::kLinger + 0.2f);
    RunFor(0.5f);
    EXPECT_EQ(game->step(), 10);
    EXPECT_FALSE(game->tra_stepLose->activeSelf());
}

TEST_P(FailingBreak, AFailedBreakLeavesTheButtonFreeAndGrantsNothing) {
    Gdm().knife(0);
    RealFor(1.f);
    PressK();
    RealFor(0.5f);
    EXPECT_EQ(Break(), nullptr);
    EXPECT_FALSE(game->_lockBtnKnife);
    EXPECT_FALSE(Ads().isPlayVideo);
    // No break loads at all: the request is refused and the tip says so. One that cannot show
    // was accepted; it only releases its button.
    EXPECT_EQ(TipShown(), std::string(GetParam()) == "load");
    RealFor(1.f);
    EXPECT_EQ(game->_knife.Get(), nullptr);
    EXPECT_EQ(Gdm().knife(), 0);
}

TEST_F(RewardBreak, ScreenshotsOfTheKnifeTheBreakAndTheTip) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    const std::filesystem::path out(dir);
    for (auto [level, y] : {std::pair{3, -430.f}, {5, -300.f}, {7, -120.f}}) PlaceFruit(level, {0, y});
    PressK();
    RunFor(0.4f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "knife_waits.png"));
    eng::Input::QueueKey(eng::Key::Space, true);
    Frame();
    eng::Input::QueueKey(eng::Key::Space, false);
    RunFor(0.4f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "knife_cuts.png"));
    RunFor(2.f);
    PressK();  // no knife left: a reward break
    RealFor(1.5f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "reward_break.png"));
    RealFor(Panel_RewardBreak::kSeconds + 1.f);
    Panel_NoADTip::Open();
    RunFor(1.f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "no_video_tip.png"));
}

INSTANTIATE_TEST_SUITE_P(Settings, FailingBreak, ::testing::Values("load", "display"));

}  // namespace
