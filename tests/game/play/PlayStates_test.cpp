// The game's states: the moves each one may make, the holds on dropping counted per reason, and
// the reasons a real game gives while it runs through a drop, an overlay, running out of steps, a
// refill, a decline and a knife.
#include "game/play/Knife.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;
using play::DropState;
using play::KnifeState;
using play::NoDrop;
using play::OfferState;

// Each row holds one move and the expected answer, so refused moves are pinned as firmly as
// allowed ones. The enum type of the arguments selects the machine that MoveAllowed asks.
TEST(PlayStates, EachMachineMakesOnlyItsOwnMoves) {
    struct Offer {
        OfferState from, to;
        bool allowed;
    };
    const Offer offers[] = {
        {OfferState::None, OfferState::StepsOut, true},     {OfferState::StepsOut, OfferState::Refill, true},
        {OfferState::Refill, OfferState::None, true},       {OfferState::Refill, OfferState::Won, true},
        {OfferState::StepsOut, OfferState::Won, true},      {OfferState::Revival, OfferState::None, true},
        {OfferState::None, OfferState::Refill, false},      // an offer comes only after the last drop settled
        {OfferState::StepsOut, OfferState::None, false},    // nor do drops come back without a refill
        {OfferState::Revival, OfferState::Won, false},      // endless games have no goals
        {OfferState::Won, OfferState::Lost, false},         // a won level stays won
        {OfferState::Lost, OfferState::None, false},        // and a lost game lost, until the restart
        {OfferState::Lost, OfferState::Revival, false},
    };
    for (const Offer& c : offers)
        EXPECT_EQ(play::MoveAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;

    struct Knife {
        KnifeState from, to;
        bool allowed;
    };
    // The full round is None, Granted, Creating, Waiting, None. Creating may also fall back to
    // None, but no step may be skipped on the way to Waiting, and a waiting knife is not granted
    // again.
    const Knife knives[] = {
        {KnifeState::None, KnifeState::Granted, true},      {KnifeState::Granted, KnifeState::Creating, true},
        {KnifeState::Creating, KnifeState::Waiting, true},  {KnifeState::Waiting, KnifeState::None, true},
        {KnifeState::Creating, KnifeState::None, true},     {KnifeState::None, KnifeState::Waiting, false},
        {KnifeState::Granted, KnifeState::Waiting, false},  {KnifeState::Waiting, KnifeState::Granted, false},
    };
    for (const Knife& c : knives)
        EXPECT_EQ(play::MoveAllowed(c.from, c.to), c.allowed) << c.from << " -> " << c.to;

    EXPECT_TRUE(play::MoveAllowed(DropState::Growing, DropState::Empty)) << "a growing fruit destroyed by a restart";
    EXPECT_FALSE(play::MoveAllowed(DropState::Empty, DropState::Hanging)) << "every fruit grows first";
}

TEST(PlayStates, HoldsAreCountedPerReasonAndALateReleaseTakesNothing) {
    play::TouchBlocks blocks;
    EXPECT_EQ(blocks.First(), NoDrop::None);
    blocks.Hold(NoDrop::Overlay);
    blocks.Hold(NoDrop::Overlay);
    blocks.Hold(NoDrop::Won);
    // Two holds for Overlay and one for Won make 3: the same reason held twice needs two releases.
    EXPECT_EQ(blocks, 3);
    EXPECT_EQ(blocks.First(), NoDrop::Overlay);
    blocks.Clear();  // a restart while a fruit grows and two overlays pop out
    // Neither reason is held any more, so both releases must do nothing. With one plain counter
    // they would take it from 0 to -2, and the Finale hold would leave it at -1 instead of 1, with
    // drops open during the finale.
    blocks.Release(NoDrop::Growing);
    blocks.Release(NoDrop::Overlay);
    blocks.Hold(NoDrop::Finale);
    EXPECT_EQ(blocks, 1) << "the old game's releases took nothing from the new game's hold";
    EXPECT_EQ(blocks.First(), NoDrop::Finale);
    blocks.Hold(NoDrop::Lost);  // not a counted reason: read from the game, never held
    EXPECT_EQ(blocks, 1);
}

// Fixture for tests that follow a real game through its states by way of WhyNoDrop(), dropState(),
// offerState() and knifeState().
class StatesGame : public MainGame {
protected:
    // Checks first that nothing holds the drop, so a failure names the reason. The ASSERT leaves
    // only this helper; the calling test carries on.
    void Drop() {
        ASSERT_EQ(game->WhyNoDrop(), NoDrop::None);
        game->Fire();
        // The frame lets the drop take place before the caller reads the states.
        Frame();
    }
};

TEST_F(StatesGame, ADropAnOverlayAndALossEachNameTheirReason) {
    ASSERT_EQ(game->dropState(), DropState::Hanging);
    Drop();
    EXPECT_EQ(game->dropState(), DropState::Empty);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::None) << "a fire in the refill's delay is taken (and refills)";
    // The refill delay plus half the growing time lands in the middle of Growing. A further whole
    // kGrowTime then goes safely past its end.
    RunFor(Gdm().wmCD + Panel_MainGame::kGrowTime * 0.5f);
    EXPECT_EQ(game->dropState(), DropState::Growing);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::Growing);
    RunFor(Panel_MainGame::kGrowTime);
    EXPECT_EQ(game->dropState(), DropState::Hanging);

    game->OnClickCollider(Node("btn_pause"), {});
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::Overlay);
    game->OnClickCollider(Node("btn_close"), {});
    // The overlay's hold lasts until its pop-out has ended, so the reason is read only after a
    // wait.
    RunFor(0.5f);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::None);

    game->LoseAction();
    // Read with no frame in between: the loss stops drops at once, before the offer state has
    // moved on.
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::Lost);
    RunFor(0.2f);
    EXPECT_EQ(game->offerState(), OfferState::Lost) << "no revival offered: swept at once";
    game->RestartGame();
    RunFor(0.5f);
    EXPECT_EQ(game->offerState(), OfferState::None);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::None);
    // Checked apart from the reason, as it shows that no counted hold of the old game outlived the
    // restart.
    EXPECT_EQ(game->_canTouch, 0);
}

TEST_F(StatesGame, TheLastDropHoldsUntilARefillAndADeclineEndsTheGame) {
    OpenCheckPoint(1);
    Drop();
    EXPECT_EQ(game->offerState(), OfferState::StepsOut);
    RunFor(0.5f);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::OutOfSteps);
    // Together 4.5 s since the last drop, which is past the 4 s of settling, so StepsOut has
    // become Refill.
    RunFor(4.f);
    ASSERT_EQ(game->offerState(), OfferState::Refill);
    game->OnClickCollider(Node("btn_stepAlive"), {});  // the free one
    // The state changes with the click, but the overlay's hold stays until the pop-out ends. The
    // two are separate, and drops need both to be clear.
    EXPECT_EQ(game->offerState(), OfferState::None);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::Overlay) << "until the offer has popped out";
    RunFor(0.5f);
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::None);

    // Sets the steps to one, so that the next drop is the last again and brings the second offer.
    game->step(1);
    Drop();
    RunFor(4.5f);
    ASSERT_EQ(game->offerState(), OfferState::Refill);
    game->OnClickCollider(Node("btn_closeStep"), {});
    RunFor(0.5f);
    EXPECT_EQ(game->offerState(), OfferState::Lost);
    // The offer state is Lost here as after a loss in the endless game, but the reason is
    // GameOver, since no LoseAction() was called.
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::GameOver);
}

TEST_F(StatesGame, AKnifeComesWaitsAndFallsThroughItsStates) {
    Gdm().knife(1);
    game->OnClickCollider(Node("btn_knife"), {});
    EXPECT_EQ(game->knifeState(), KnifeState::Granted);
    EXPECT_TRUE(game->_isKnife);
    // One frame takes the knife from Granted to Creating.
    Frame();
    EXPECT_EQ(game->knifeState(), KnifeState::Creating);
    game->Fire();
    // The fire is refused, not remembered. If isReady were set now, the knife would fall as soon
    // as it arrived, without being aimed.
    EXPECT_FALSE(game->isReady) << "the knife is not there to drop yet";
    EXPECT_EQ(game->WhyNoDrop(), NoDrop::KnifeComing);
    RunFor(0.3f);
    ASSERT_EQ(game->knifeState(), KnifeState::Waiting);
    ASSERT_NE(game->_knife.Get(), nullptr);
    // Drop() also checks that a waiting knife holds nothing. The fall then returns the state to
    // None and clears both the flag and the handle, ready for the next knife.
    Drop();
    EXPECT_EQ(game->knifeState(), KnifeState::None);
    EXPECT_FALSE(game->_isKnife);
    EXPECT_EQ(game->_knife.Get(), nullptr);
}

}  // namespace
