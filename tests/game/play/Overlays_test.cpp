// The main game window's overlays: their pop animations and the drop block they hold, the
// revival and out-of-steps offers, the achievement overlay and the screen shake.
#include "engine/render/RenderSystem.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/ui/CanvasGroup.h"
#include "engine/ui/Image.h"
#include "game/ads/Panel_RewardBreak.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Fixture for the overlay tests. Visibility is judged by the whole parent chain, so a button
// counts as hidden as soon as the overlay that contains it is switched off.
class Overlays : public MainGame {
protected:
    /// Reopens the window in check-point mode with `steps` drops left.
    /// Whether the node `name` (or "parent/child") is visible.
    bool Shown(std::string_view name) const {
        // The first slash splits the name: "btn_alive/Free" looks up btn_alive, then Free under
        // it. Without a slash find() returns npos, and substr(0, npos) keeps the whole name.
        const size_t slash = name.find('/');
        const eng::GameObject* go = Node(name.substr(0, slash));
        // A parent that was not found skips the second lookup, so a wrong name reads as not shown
        // instead of crashing the test.
        if (go && slash != std::string_view::npos) go = go->Find(name.substr(slash + 1));
        return go && go->activeInHierarchy();
    }
};

TEST_F(Overlays, AnOverlayHoldsOneBlockFromItsShowToTheEndOfItsHide) {
    eng::GameObject* pause = game->tra_pause.Get();
    eng::GameObject* anim = pause->Find("tra_animation");
    // The blocks are compared with the count before the first show, so the test measures only what
    // this overlay adds and takes back.
    const int before = game->_canTouch;
    game->ShowTransAnimation(pause);
    RunFor(0.1f);
    // A repeated show must not add a block: only one of the hides below releases anything, so a
    // second block would keep drops held after the overlay is gone.
    game->ShowTransAnimation(pause);  // while it pops in
    EXPECT_EQ(game->_canTouch, before + 1);
    // Now 0.45 s after the first show, the pop-in must be over, with scale and alpha at their
    // final values.
    RunFor(0.35f);
    EXPECT_FLOAT_EQ(anim->transform().localScale().x, 1);
    EXPECT_FLOAT_EQ(anim->GetComponent<eng::CanvasGroup>()->alpha, 1);
    game->ShowTransAnimation(pause);  // shown and still: no second block
    EXPECT_EQ(game->_canTouch, before + 1);

    game->HideTransAnimation(pause);
    RunFor(0.1f);
    game->HideTransAnimation(pause);  // while it pops out
    // A hide does not switch the node off at once. It stays active while it pops out and is off by
    // 0.35 s, when the block has been released too.
    EXPECT_TRUE(pause->activeSelf());
    RunFor(0.25f);
    EXPECT_FALSE(pause->activeSelf());
    EXPECT_EQ(game->_canTouch, before);
    game->HideTransAnimation(pause);  // hidden already
    // A hide of an overlay that is already off must not release again, or it would take away a
    // block that something else holds.
    EXPECT_EQ(game->_canTouch, before);
    EXPECT_TRUE(game->curShowTrans.empty());
    EXPECT_TRUE(game->curHideTrans.empty());
}

TEST_F(Overlays, AShakeAlwaysEndsWithTheWindowBackInPlace) {
    game->ShakeScreen();
    bool moved = false;
    // The offset is sampled on each of 20 frames and remembered, because a shake may pass through
    // zero on the one frame a single check would look at.
    for (int i = 0; i < 20; ++i) {
        Frame();
        const eng::Vec3 p = game->transform().localPosition();
        moved = moved || p.x != 0 || p.y != 0;
    }
    EXPECT_TRUE(moved);
    RunFor(0.4f);
    const eng::Vec3 p = game->transform().localPosition();
    // The comparison is exact on purpose: a small remainder after each shake would add up and let
    // the window drift.
    EXPECT_EQ(p.x, 0);
    EXPECT_EQ(p.y, 0);
    EXPECT_EQ(p.z, 0);
}

TEST_F(Overlays, ABurstOfBigMergesShowsOneAchievementRightAfterTheLast) {
    const int top = Gdm().mergeTop();
    // A chain: each merge comes before the card's short wait is over.
    game->MergeTip(7);  // below the goal: not counted
    // Each counted merge restarts the wait. The merges come at 0, 0.2 and 0.4 s, and the card is
    // due kCardSettle after the last of them, not after the first.
    game->MergeTip(8);
    RunFor(0.2f);
    game->MergeTip(9);
    RunFor(0.2f);
    game->MergeTip(8);
    RunFor(Panel_MainGame::kCardSettle - 0.1f);
    EXPECT_FALSE(Shown("tra_challengeLose")) << "shown before the chain was over";
    RunFor(0.2f);
    ASSERT_TRUE(Shown("tra_challengeLose")) << "not seconds later, while the next drop is aimed";
    ASSERT_NE(game->img_chaAchieve->sprite, nullptr);
    // The card shows the highest level of the chain, 9, although the last merge made an 8. Its
    // number is 1, while level 8 has been counted twice.
    EXPECT_EQ(game->img_chaAchieve->sprite->name, "9_1");
    EXPECT_EQ(game->txt_chaAchieve->text, "1");
    EXPECT_EQ(game->_mergeSave[8], 2);
    // count() looks without changing the map; operator[] would insert an entry for level 7.
    EXPECT_EQ(game->_mergeSave.count(7), 0u);
    EXPECT_EQ(Gdm().mergeTop(), top + 1);
    EXPECT_GT(game->_canTouch, 0);

    // Counted while it shows, but no second overlay is queued.
    game->MergeTip(10);
    RunFor(0.3f);  // popped in
    Click("btn_chaInterAds");
    RunFor(0.4f);
    EXPECT_FALSE(Shown("tra_challengeLose"));
    // The extra wait gives a card queued by the merge of level 10 time to appear, which it must
    // not.
    RunFor(2.5f);
    EXPECT_FALSE(Shown("tra_challengeLose"));
    EXPECT_EQ(game->_canTouch, 0);
}

TEST_F(Overlays, TheCheckPointModeShowsNoAchievement) {
    OpenCheckPoint(20);
    game->MergeTip(9);
    RunFor(2.5f);
    EXPECT_FALSE(Shown("tra_challengeLose"));
    // The merge is not even counted in this mode, so there is more to it than a card held back.
    EXPECT_TRUE(game->_mergeSave.empty());
}

TEST_F(Overlays, TheFirstRevivalIsFreeAndClearsTheSmallFruits) {
    game->offerRevival = true;
    Gdm().curMaxLevel = 5;
    Gdm().score(100);
    // Five different levels, 120 apart from x = -180 to x = 300, so no neighbours can merge and
    // change the score or the pile.
    for (int level : {1, 2, 3, 4, 5}) PlaceFruit(level, {-300.f + 120 * level, -450});
    game->LoseAction();
    RunFor(0.5f);
    ASSERT_TRUE(Shown("tra_lose"));
    EXPECT_TRUE(Shown("btn_alive/Free"));
    EXPECT_FALSE(Shown("btn_alive/notFree"));
    // After half a second the ring is no longer full: the countdown is already running.
    EXPECT_LT(game->img_live->fillAmount, 1);

    Click("btn_alive");
    RunFor(0.4f);
    EXPECT_FALSE(Shown("tra_lose"));
    EXPECT_FALSE(Gdm().islose);
    EXPECT_EQ(Gdm().isFreeAlive(), 1);
    EXPECT_EQ(game->aliveNum, 1);
    // The revival removes levels 1, 2 and 3 and scores each fruit's level: 100 + 1 + 2 + 3 = 106.
    // Levels 4 and 5 stay.
    EXPECT_EQ(Gdm().score(), 100 + 1 + 2 + 3);
    std::vector<int> left;
    for (Watermelon* wm : Pile()) left.push_back(wm->cur_level);
    // Sorted so that the check does not depend on the order in which Pile() lists the fruits.
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, (std::vector<int>{4, 5}));
    EXPECT_FALSE(game->_lockBtnAlive);
    EXPECT_EQ(game->_canTouch, 0);
    Tap(FieldPoint(0));
    // A tap that is taken drops the hanging fruit, so nothing hangs until the refill. Had the tap
    // been blocked, the fruit would still be there.
    EXPECT_EQ(game->GetCurWM(), nullptr) << "the revived game takes drops";
    EXPECT_EQ(loseWindows, 0);

    // The next loss offers the video: a reward break, waited out (real time; the game holds).
    RunFor(0.5f);
    game->LoseAction();
    RunFor(0.5f);
    EXPECT_TRUE(Shown("btn_alive/notFree"));
    EXPECT_FALSE(Shown("btn_alive/Free"));
    Click("btn_alive");
    RunFor(Panel_RewardBreak::kSeconds + Panel_RewardBreak::kLinger + 0.6f);
    EXPECT_FALSE(Gdm().islose);
    EXPECT_EQ(game->aliveNum, 2);
    // The revival by video raises aliveNum to 2 but leaves the count of free revivals at 1.
    EXPECT_EQ(Gdm().isFreeAlive(), 1);
}

TEST_F(Overlays, ADeclinedOrExpiredRevivalSweepsTheGameAway) {
    game->offerRevival = true;
    PlaceFruit(3, {0, -450});
    game->LoseAction();
    RunFor(0.5f);
    Click("btn_closeLose");
    RunFor(Panel_MainGame::kSweepTime + 0.2f);
    EXPECT_EQ(loseWindows, 1);
    EXPECT_TRUE(Pile().empty());
    // Declining does not clear the loss: islose stays set after the sweep.
    EXPECT_TRUE(Gdm().islose);

    game->RestartGame();
    RunFor(0.3f);
    game->LoseAction();
    // About 600 countdown steps of one frame each, then the sweep.
    RunFor(8.f);
    EXPECT_TRUE(Shown("tra_lose"));
    RunFor(1.f);
    EXPECT_FALSE(Shown("tra_lose"));
    // The offer has expired, but the end of the game is reported only when the sweep is done, so
    // the count is still 1 here and 2 after kSweepTime.
    EXPECT_EQ(loseWindows, 1);
    RunFor(Panel_MainGame::kSweepTime);
    EXPECT_EQ(loseWindows, 2);
}

TEST_F(Overlays, TapsOnAnOfferOnItsWayOutAreIgnored) {
    game->offerRevival = true;
    PlaceFruit(1, {0, -450});
    game->LoseAction();
    RunFor(0.5f);
    Click("btn_alive");  // the free revival; the offer pops out
    // The handler is called directly while the button is still on screen. If the tap were
    // honoured, it would start the sweep on a game that has just been revived.
    game->OnClickCollider(Node("btn_closeLose"), {});  // a late tap on "No thanks" as it shrinks
    RunFor(Panel_MainGame::kSweepTime + 0.5f);
    EXPECT_FALSE(Gdm().islose);
    EXPECT_EQ(loseWindows, 0) << "the revived game was swept away";

    // Declined twice in a row: one sweep, one end of the game.
    game->LoseAction();
    RunFor(0.5f);
    Click("btn_closeLose");
    // The second decline lands while the first is being carried out. A second sweep would report
    // the end of the game twice.
    game->OnClickCollider(Node("btn_closeLose"), {});
    RunFor(Panel_MainGame::kSweepTime + 0.5f);
    EXPECT_EQ(loseWindows, 1);
}

TEST_F(Overlays, ALossAsTheRevivalOfferClosesShowsItAgainWithLiveButtons) {
    game->offerRevival = true;
    PlaceFruit(1, {0, -450});
    game->LoseAction();
    RunFor(0.5f);
    Click("btn_alive");  // the free revival: the offer starts to pop out
    ASSERT_TRUE(Shown("tra_lose"));
    // This loss interrupts a running hide. The offer has to turn round and stay, rather than be
    // switched off when the old pop-out would have ended.
    game->LoseAction();  // a fruit's check ends within the hide
    RunFor(0.5f);
    ASSERT_TRUE(Shown("tra_lose"));
    EXPECT_FALSE(game->_lockBtnAlive);
    // At 0 the player could drop fruits behind the offer; at 2 one block would be left over after
    // it closes.
    EXPECT_EQ(game->_canTouch, 1) << "one block, the one of the show";
    Click("btn_closeLose");
    RunFor(Panel_MainGame::kSweepTime + 0.5f);
    EXPECT_FALSE(Shown("tra_lose"));
    EXPECT_EQ(loseWindows, 1);
}

TEST_F(Overlays, TapsInTheFirstFramesOfAnOfferAreIgnored) {
    game->offerRevival = true;
    PlaceFruit(1, {0, -450});
    game->LoseAction();
    Frame();
    game->OnClickCollider(Node("btn_closeLose"), {});  // aimed at the game under it
    game->OnClickCollider(Node("btn_alive"), {});
    RunFor(0.5f);
    EXPECT_TRUE(Shown("tra_lose"));
    EXPECT_EQ(game->aliveNum, 0);
    EXPECT_EQ(loseWindows, 0);
    // The same button works once the offer has popped in, and aliveNum goes from 0 to 1 only now:
    // the early taps were dropped, not saved up.
    Click("btn_alive");
    RunFor(0.4f);
    EXPECT_EQ(game->aliveNum, 1);
}

TEST_F(Overlays, TheLineAtRestTakesNoFruitWhileTheOfferShows) {
    game->offerRevival = true;
    // Placed at the height of the losing line, so the fruit is touching it throughout the offer.
    Watermelon* touching = PlaceFruit(4, {0, game->_losePos.y});
    game->LoseAction();
    RunFor(1.f);
    ASSERT_TRUE(Shown("tra_lose"));
    EXPECT_FALSE(touching->gameObject().IsDestroying()) << "only the sweep destroys fruits";
    Click("btn_closeLose");
    RunFor(Panel_MainGame::kSweepTime + 0.2f);
    EXPECT_TRUE(Pile().empty());
}

TEST_F(Overlays, ARestartDropsTheOffersAndThePendingAchievement) {
    game->offerRevival = true;
    game->MergeTip(9);
    game->LoseAction();
    // Short enough that the achievement is still waiting when the restart comes. The 2.5 s after
    // it let anything left from the old game show itself.
    RunFor(0.2f);
    game->RestartGame();
    RunFor(2.5f);
    EXPECT_FALSE(Shown("tra_lose"));
    EXPECT_FALSE(Shown("tra_challengeLose"));
    EXPECT_EQ(game->_canTouch, 0);
    EXPECT_EQ(loseWindows, 0);
}

TEST_F(Overlays, RunningOutOfStepsOffersTenMoreFruitsFreeTheFirstTime) {
    OpenCheckPoint(1);
    Tap(FieldPoint(0));
    ASSERT_EQ(game->step(), 0);
    RunFor(3.9f);
    EXPECT_FALSE(Shown("tra_stepLose")) << "the last fruits settle for 4 s first";
    // With no steps left a fire must do nothing: the fruit still hangs a frame later.
    game->Fire();
    Frame();
    EXPECT_NE(game->GetCurWM(), nullptr) << "no drops without steps";
    // This takes the time since the last drop past 4 s and leaves room for the offer to pop in.
    RunFor(0.5f);
    ASSERT_TRUE(Shown("tra_stepLose"));
    EXPECT_TRUE(Shown("btn_stepAlive/Free"));
    EXPECT_EQ(game->txt_stepFree->text, "Get 10 fruits for free");

    Click("btn_stepAlive");
    RunFor(0.4f);
    EXPECT_FALSE(Shown("tra_stepLose"));
    EXPECT_EQ(game->step(), 10);
    EXPECT_EQ(game->txt_step->text, "10");
    EXPECT_EQ(Gdm().isStepFreeAlive(), 1);
    EXPECT_EQ(game->_canTouch, 0);
    Tap(FieldPoint(0));
    EXPECT_EQ(game->step(), 9);

    // The next time the offer asks for a video.
    game->step(1);
    // Leaves time for the next fruit to arrive and hang; without one the tap would have nothing to
    // drop and the last step would not be used.
    RunFor(0.5f);
    Tap(FieldPoint(0));
    RunFor(4.5f);
    EXPECT_TRUE(Shown("btn_stepAlive/notFree"));
    EXPECT_FALSE(Shown("btn_stepAlive/Free"));
    EXPECT_EQ(game->txt_stepNotFree->text, "Watch a short video for 10 fruits") << "it asks for a break, not a gift";
}

TEST_F(Overlays, BurstsGoToTheirHolderAndFinishedOnesAreClearedAtTheNext) {
    eng::GameObject* holder = game->tra_part.Get();
    ASSERT_NE(holder, nullptr);
    game->AddParticleByPosAndLevel({40, -200}, 5);
    ASSERT_EQ(holder->Children().size(), 1u);
    EXPECT_FLOAT_EQ(holder->Children()[0]->transform().localPosition().x, 40);
    RunFor(3.f);
    ASSERT_EQ(holder->Children().size(), 1u) << "a finished burst stays until the next one";
    // Level 99 adds nothing of its own, so the holder going from one child to none shows that the
    // call still clears finished bursts.
    game->AddParticleByPosAndLevel({0, 0}, 99);  // no such effect: nothing new
    Frame();
    EXPECT_TRUE(holder->Children().empty());
}

// Pictures of the three offers when POMELADE_SCREENSHOT_DIR is set.
TEST_F(Overlays, ScreenshotsOfTheOffers) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the pictures";
    const std::filesystem::path out(dir);
    // All six levels differ, so the pile does not merge before the picture is taken.
    for (int level : {1, 3, 5, 7, 2, 4}) PlaceFruit(level, {-330.f + 110 * level, -470});
    game->offerRevival = true;
    game->LoseAction();
    RunFor(2.f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "offer_revival.png"));
    Click("btn_alive");
    RunFor(0.5f);
    game->MergeTip(10);
    RunFor(2.6f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "offer_achievement.png"));
    OpenCheckPoint(1);
    Tap(FieldPoint(0));
    // Outlasts the 4 s in which the last fruits settle, plus the offer's pop-in.
    RunFor(5.f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, out / "offer_steps.png"));
}

}  // namespace
