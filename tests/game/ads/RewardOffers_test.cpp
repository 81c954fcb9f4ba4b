// The revival and refill offers with videos: how often an endless game may be revived, and what a
// video that pays too late or cannot be shown leaves behind.
#include "game/ui/screens/Panel_Result.h"
#include "tests/game/ads/VideoFixture.h"

namespace {
using namespace videotest;

// Each test brings the game to a loss or out of steps, answers the offer by its button and plays
// the video's callbacks through the fixture's provider. The provider's call log accumulates, so a
// test that loops clears it before the next round counts its shows. Rewards and windows need
// frames to appear, hence the RunFor after most actions.
class RewardOffers : public VideoGame {
protected:
    bool OfferShown() const { return game->tra_lose->activeSelf(); }
    // The frames after the loss give the offer time to appear, so a false OfferShown() afterwards
    // means that none was made.
    void LoseNow() {
        game->LoseAction();
        RunFor(0.5f);
    }
};

TEST_F(RewardOffers, AnEndlessGameIsRevivedAtMostTwice) {
    game->offerRevival = true;
    PlaceFruit(1, {0, -450});
    LoseNow();
    ASSERT_TRUE(OfferShown());
    Click("btn_alive");  // the free revival
    RunFor(0.5f);
    ASSERT_FALSE(Gdm().islose);

    LoseNow();
    ASSERT_TRUE(OfferShown());
    Click("btn_alive");
    // The count covers the whole test, so exactly one show also proves that the first revival
    // asked for no video.
    ASSERT_EQ(provider->Count("show"), 1);
    WatchVideo();
    RunFor(0.5f);
    ASSERT_FALSE(Gdm().islose);
    EXPECT_EQ(game->aliveNum, 2);

    // With both revivals used the loss is final: no offer opens, and the lose window comes once
    // the sweep has had its time.
    LoseNow();
    EXPECT_FALSE(OfferShown()) << "a third revival";
    RunFor(Panel_MainGame::kSweepTime);
    EXPECT_EQ(loseWindows, 1);

    // A new game has its two revivals again.
    game->RestartGame();
    RunFor(0.3f);
    LoseNow();
    EXPECT_TRUE(OfferShown());
}

TEST_F(RewardOffers, ACheckPointIsRefilledAtMostTwicePerPlayFirstFreeThenByVideo) {
    // Leaves one step and spends it with a tap; the wait lets the game settle into either the
    // refill offer or the failed result.
    auto runOut = [&] {
        game->step(1);
        Tap(FieldPoint(0));
        RunFor(4.5f);
    };
    auto offered = [&] { return game->tra_stepLose->activeSelf(); };
    // The window may not exist yet, so the pointer is tested before it is asked whether it is
    // shown.
    auto resultShown = [] {
        auto* r = UIManager::Instance().GetWindow<Panel_Result>(false, false);
        return r && r->IsShown();
    };
    for (int play = 0; play < 2; ++play) {
        SCOPED_TRACE(play == 0 ? "the first play" : "a retry: two refills again");
        OpenCheckPoint(1);
        runOut();
        ASSERT_TRUE(offered());
        EXPECT_TRUE(Node("btn_stepAlive")->Find("Free")->activeInHierarchy());
        Click("btn_stepAlive");
        RunFor(0.5f);
        ASSERT_EQ(game->step(), 10);
        EXPECT_EQ(provider->Count("show"), 0) << "the first is free";

        runOut();
        ASSERT_TRUE(offered());
        EXPECT_TRUE(Node("btn_stepAlive")->Find("notFree")->activeInHierarchy());
        Click("btn_stepAlive");
        ASSERT_EQ(provider->Count("show"), 1);
        WatchVideo();
        RunFor(0.5f);
        ASSERT_EQ(game->step(), 10);

        runOut();
        EXPECT_FALSE(offered()) << "a third refill";
        EXPECT_TRUE(resultShown()) << "the level is failed";
        EXPECT_EQ(game->offerState(), play::OfferState::Lost);
        // Both the window and the call log must go before the retry: a result left open would
        // satisfy resultShown() early, and an old show would make the next count 2 instead of 1.
        UIManager::Instance().DestroyWindow<Panel_Result>();
        provider->calls.clear();
    }
}

TEST_F(RewardOffers, AVideoThatPaysAfterItsOfferIsGoneGrantsNothing) {
    // Marks the free revival as used, so the first click on the button already asks for a video.
    Gdm().isFreeAlive(1);
    game->offerRevival = true;
    struct Case {
        const char* name;
        std::function<void()> gone;
        bool lostAfter;
    };
    // The two ways out differ in what must remain: a restarted game is running again, a declined
    // one stays lost. The late reward may change neither.
    const Case cases[] = {
        {"the game restarted", [&] { game->RestartGame(); }, false},
        {"the offer declined and swept", [&] { game->OnClickCollider(Node("btn_closeLose"), {}); }, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PlaceFruit(1, {0, -450});
        LoseNow();
        Click("btn_alive");
        ASSERT_EQ(provider->Count("show"), 1);
        Displayed();
        // The offer goes away between the video's display and its reward, so the reward arrives
        // with nothing left to revive.
        c.gone();
        Rewarded();
        Hidden();
        RunFor(0.5f);
        EXPECT_EQ(game->aliveNum, 0);
        EXPECT_EQ(Gdm().islose, c.lostAfter);
        // Outlasting the sweep lets the declined game open its lose window before the restart,
        // which then gives the next case a fresh game.
        RunFor(Panel_MainGame::kSweepTime + 0.5f);
        game->RestartGame();
        RunFor(0.5f);
        provider->calls.clear();
    }
    // Summed over both cases: none from the restarted game, one from the declined.
    EXPECT_EQ(loseWindows, 1) << "the declined game ended once, unrevived";
}

TEST_F(RewardOffers, WhenNoVideoIsReadyEveryAskerOpensTheTip) {
    provider->ready = false;
    Gdm().isFreeAlive(1);
    Gdm().isStepFreeAlive(1);
    game->offerRevival = true;
    LoseNow();
    Click("btn_alive");
    EXPECT_TRUE(TipShown());
    // A refused request must release the button's lock, or the offer could not be clicked again.
    EXPECT_FALSE(game->_lockBtnAlive);
    EXPECT_TRUE(OfferShown()) << "the offer's countdown goes on under the tip";
    ClickIn<Panel_NoADTip>("btn_close");
    RunFor(0.5f);
    EXPECT_FALSE(TipShown());

    // The revival offer is declined and its sweep finished first, so the refill half starts from a
    // new game.
    game->OnClickCollider(Node("btn_closeLose"), {});
    RunFor(Panel_MainGame::kSweepTime + 0.5f);
    game->RestartGame();
    RunFor(0.5f);
    game->isChallenge = false;  // the refill offer belongs to the check-point mode
    game->refillsThisGame = 1;  // the second, which takes a video
    // The offer is switched on directly instead of by running out of steps; what is tested here is
    // the button's answer, not how the offer comes up.
    game->tra_stepLose->SetActive(true);
    game->OnClickCollider(Node("btn_stepAlive"), {});
    EXPECT_TRUE(TipShown());
    EXPECT_FALSE(game->_lockBtnStepAlive);
}

}  // namespace
