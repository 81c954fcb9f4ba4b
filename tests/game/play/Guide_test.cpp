// The first-game demonstration over the real main game window: its script, its endings, and that
// its fruits never reach the game behind it.
#include <gtest/gtest.h>

#include "engine/physics/Physics2D.h"
#include "game/play/GuideWM.h"
#include "game/play/Panel_Guide.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using maingame_test::MainGame;

class FirstGame : public MainGame {
protected:
    FirstGame() { firstGame = true; }
    static Panel_Guide* Guide() { return UIManager::Instance().GetWindow<Panel_Guide>(false, false); }
    static bool Active(const eng::Handle<eng::GameObject>& h) { return h && h->activeSelf(); }
    /// Runs until the demonstration window is gone or `limit` seconds have passed.
    void RunUntilGone(float limit) {
        const float end = eng::Time::time() + limit;
        while (Guide() && eng::Time::time() < end) Frame();
    }
    /// Demonstration fruits under the popup.
    static int FruitsOfLevel(Panel_Guide& guide, int level) {
        int n = 0;
        for (GuideWM* wm : guide.gameObject().GetComponentsInChildren<GuideWM>())
            if (!wm->gameObject().IsDestroying() && wm->cur_level == level) ++n;
        return n;
    }
};

TEST_F(MainGame, APlayerWhoHasSeenTheDemonstrationGoesStraightToTheGame) {
    EXPECT_EQ(UIManager::Instance().GetWindow<Panel_Guide>(false, false), nullptr);
    EXPECT_FALSE(Panel_MainGame::GuideShowing());
}

TEST_F(FirstGame, ShowsTwoMergesOneHintAfterTheOtherThenHandsOverTheGame) {
    Panel_Guide* guide = Guide();
    ASSERT_NE(guide, nullptr);
    EXPECT_EQ(guide->WindowProperty().windowType, UIWindowType::Popup);
    EXPECT_TRUE(Active(guide->tra_guideWM1));
    EXPECT_FALSE(Active(guide->tra_guideWM2));
    Watermelon* hanging = game->GetCurWM();
    ASSERT_NE(hanging, nullptr);

    // Nothing drops into the game while it shows: not by Space, not by the fire button.
    eng::Input::QueueKey(eng::Key::Space, true);
    Frame();
    eng::Input::QueueKey(eng::Key::Space, false);
    game->Fire();
    RunFor(0.2f);
    EXPECT_EQ(game->GetCurWM(), hanging);
    EXPECT_TRUE(Pile().empty());

    // The first fruit waits its second, falls and merges; the second hint waits for that merge.
    const float start = eng::Time::time();
    while (guide->Merges() == 0 && eng::Time::time() < start + 4) Frame();
    ASSERT_EQ(guide->Merges(), 1);
    EXPECT_GT(eng::Time::time() - start, Panel_Guide::kFirstDropDelay);
    EXPECT_EQ(FruitsOfLevel(*guide, 1), 0);
    EXPECT_EQ(FruitsOfLevel(*guide, 2), 3);  // the newborn, the second drop and its partner
    EXPECT_TRUE(Active(guide->tra_guideWM1));
    EXPECT_FALSE(Active(guide->tra_guideWM2));
    RunFor(Panel_Guide::kHintSwapDelay + 0.05f);
    EXPECT_FALSE(Active(guide->tra_guideWM1));
    EXPECT_TRUE(Active(guide->tra_guideWM2));

    while (guide->Merges() == 1 && eng::Time::time() < start + 8) Frame();
    ASSERT_EQ(guide->Merges(), 2);
    EXPECT_EQ(FruitsOfLevel(*guide, 3), 1);
    EXPECT_EQ(Gdm().isNeedGuide(), 0);  // the end comes 1.5 s after the last merge
    RunFor(Panel_Guide::kEndDelay - 0.1f);
    EXPECT_NE(Guide(), nullptr);
    RunFor(0.2f);
    EXPECT_EQ(Guide(), nullptr);
    EXPECT_EQ(Gdm().isNeedGuide(), 1);

    // The game behind kept its fruit, scored nothing, and now takes the drop.
    EXPECT_EQ(Gdm().score(), 0);
    EXPECT_EQ(game->GetCurWM(), hanging);
    game->Fire();
    RunFor(0.1f);
    EXPECT_EQ(Pile().size(), 1u);
}

TEST_F(FirstGame, ATapOrEscapeSkipsItAndCountsItAsSeen) {
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "tap");
        if (byKey) {
            // A second first game in the same window.
            PlayerPrefs::SetInt(GlobalDataManager::kGuide, 0);
            game->_Guide();
            Frame();
        }
        ASSERT_NE(Guide(), nullptr);
        if (byKey) {
            // The game window now updates after the demonstration (as in a real start, where the
            // welcome screen came first): Escape reaches it in the frame the demonstration went.
            game->gameObject().SetActive(false);
            game->gameObject().SetActive(true);
            Frame();
            // Down and up in one frame, as a quick tap of the key comes.
            eng::Input::QueueKey(eng::Key::Escape, true);
            eng::Input::QueueKey(eng::Key::Escape, false);
        } else {
            eng::GameObject* skip = Guide()->gameObject().FindDeep("btn_skip");
            ASSERT_NE(skip, nullptr);
            const eng::Vec2 p = ScreenOf(*skip, skip->transform().rect().Center());
            eng::Input::QueuePointerDown(-1, p);
            eng::Input::QueuePointerUp(-1, p);
        }
        RunFor(0.2f);
        EXPECT_EQ(Guide(), nullptr);
        EXPECT_EQ(Gdm().isNeedGuide(), 1);
        // The tap ended on the popup, not on the field below it; Escape did not pause the game too.
        EXPECT_TRUE(Pile().empty());
        EXPECT_FALSE(game->tra_pause->activeSelf());
    }
}

TEST_F(FirstGame, AChainOfMergesEndsItOnce) {
    Panel_Guide* guide = Guide();
    ASSERT_NE(guide, nullptr);
    // A third fruit beside the second drop's partner: the fruit that merge makes grows into it
    // and merges again, so the demonstration sees three births.
    eng::GameObject* partner = guide->gameObject().FindDeep("wm_partner2");
    ASSERT_NE(partner, nullptr);
    GuideWM* extra = GuideWM::InstantiateFromTemplate(partner->GetParent());
    ASSERT_NE(extra, nullptr);
    extra->SetWatermelon(3, true);
    const eng::Vec3 p = partner->transform().localPosition();
    extra->transform().SetLocalPosition({-2, p.y + 12, 0});
    int destroyed = 0;
    UIManager::Instance().onWindowDestroyImmediate.push_back([&destroyed](BaseWindow* w) {
        if (dynamic_cast<Panel_Guide*>(w)) ++destroyed;
    });

    int merges = 0;
    const float end = eng::Time::time() + 12;
    while (Guide() && eng::Time::time() < end) {
        merges = Guide()->Merges();
        Frame();
    }
    EXPECT_EQ(merges, 3);
    EXPECT_EQ(Guide(), nullptr);
    EXPECT_EQ(destroyed, 1);
    EXPECT_EQ(Gdm().isNeedGuide(), 1);
}

TEST_F(FirstGame, ADropThatNeverMergesEndsTheDemonstrationByItself) {
    Panel_Guide* guide = Guide();
    ASSERT_NE(guide, nullptr);
    // The first fruit's partner is gone: it lands on the floor and nothing merges.
    eng::GameObject* partner = guide->gameObject().FindDeep("wm_partner1");
    ASSERT_NE(partner, nullptr);
    eng::DestroyImmediate(partner);
    // (The demonstration opened with the game, 0.3 s before the case began.)
    RunFor(Panel_Guide::kFirstDropDelay + Panel_Guide::kMergeTimeout - 0.6f);
    ASSERT_NE(Guide(), nullptr);
    EXPECT_EQ(Guide()->Merges(), 0);
    RunFor(0.6f);
    EXPECT_EQ(Guide(), nullptr);
    EXPECT_EQ(Gdm().isNeedGuide(), 1);
}

TEST_F(FirstGame, ItsFruitsNeverMeetTheGame) {
    // A demonstration fruit put right into the pile, on a real fruit of its level and across the
    // losing line: it neither merges, nor scores, nor starts the losing check.
    Watermelon* real = PlaceFruit(1, {0, 0});
    GuideWM* demo = GuideWM::InstantiateFromTemplate(game->tra_wm.Get());
    ASSERT_NE(demo, nullptr);
    demo->SetWatermelon(1, true);
    demo->transform().SetLocalPosition({10, 5, 0});
    const eng::Handle<GuideWM> demoAlive(demo);
    eng::GameObject* line = game->Collider_lose.Get();
    ASSERT_NE(line, nullptr);
    GuideWM* onLine = GuideWM::InstantiateFromTemplate(game->tra_wm.Get());
    ASSERT_NE(onLine, nullptr);
    onLine->SetWatermelon(2, true);
    onLine->transform().SetPosition(line->transform().position());

    const int layer = GuideWM::Layer();
    ASSERT_GE(layer, 0);
    EXPECT_EQ(eng::Physics2D::GetLayerCollisionMask(layer), 1u << layer);
    RunFor(0.5f);
    // Not even pushed: the two bodies pass through each other.
    EXPECT_NEAR(real->transform().localPosition().x, 0, 0.5f);
    EXPECT_NEAR(real->transform().localPosition().y, 0, 0.5f);
    EXPECT_FALSE(real->gameObject().IsDestroying());
    EXPECT_EQ(real->cur_level, 1);
    ASSERT_TRUE(demoAlive);
    EXPECT_TRUE(demoAlive->isCollider);
    EXPECT_EQ(Gdm().score(), 0);
    EXPECT_TRUE(game->canLose.empty());
    EXPECT_FALSE(Gdm().islose);
}

TEST_F(FirstGame, ScreenshotsOfTheDemonstration) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "guide_first.png"));
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 1280, 720, std::filesystem::path(dir) / "guide_16x9.png"));
    while (Guide() && !Active(Guide()->tra_guideWM2)) Frame();
    RunFor(0.3f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "guide_second.png"));
}
}  // namespace

TEST_F(FirstGame, ACheckPointsStartCardWaitsBehindItAndTheSkipIsNotTheCards) {
    Panel_MainGame::showStartCard = true;
    for (const bool byKey : {false, true}) {
        SCOPED_TRACE(byKey ? "Escape" : "tap");
        PlayerPrefs::SetInt(GlobalDataManager::kGuide, 0);
        OpenCheckPoint(20, 40);
        ASSERT_NE(Guide(), nullptr);
        ASSERT_TRUE(game->StartCardShowing());
        eng::GameObject* card = game->gameObject().FindDeep("tra_startCard");
        ASSERT_NE(card, nullptr);
        EXPECT_FALSE(card->activeSelf()) << "the card shows over the demonstration";
        // The game window updates after the demonstration, as in a real start.
        game->gameObject().SetActive(false);
        game->gameObject().SetActive(true);
        Frame();
        if (byKey) {
            eng::Input::QueueKey(eng::Key::Escape, true);
            eng::Input::QueueKey(eng::Key::Escape, false);
        } else {
            eng::GameObject* skip = Guide()->gameObject().FindDeep("btn_skip");
            ASSERT_NE(skip, nullptr);
            const eng::Vec2 p = ScreenOf(*skip, skip->transform().rect().Center());
            eng::Input::QueuePointerDown(-1, p);
            eng::Input::QueuePointerUp(-1, p);
        }
        RunFor(0.2f);
        EXPECT_EQ(Guide(), nullptr);
        ASSERT_TRUE(game->StartCardShowing()) << "the skip of the demonstration took the card too";
        EXPECT_TRUE(card->activeSelf());
        EXPECT_FALSE(game->tra_pause->activeSelf());
        RunFor(Panel_MainGame::kStartCardTime);
        EXPECT_FALSE(game->StartCardShowing());
    }
}
