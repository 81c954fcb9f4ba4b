// A game controller in the windows: focus moves between the buttons that can be pressed now, A
// presses the focused one; X and B stand for the knife and back keys.
#include "game/ui/PadFocus.h"

#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Plays the main game with one controller attached. PadFocus is looked up in the running scene,
// not made here, so the tests work with the one the game created.
class PadFocusTest : public MainGame {
protected:
    void SetUp() override {
        MainGame::SetUp();
        // The controller has to be known before a button counts, so a frame runs to take it in.
        eng::Input::QueuePadDevices(1);
        Frame();
        focus = runtime->GetScene().FindObjectOfType<PadFocus>();
        ASSERT_NE(focus, nullptr);
    }
    // Press and release each get a frame of their own, so that two calls in a row are two presses
    // and not one long one.
    void Press(eng::PadButton b) {
        eng::Input::QueuePadButton(b, true);
        Frame();
        eng::Input::QueuePadButton(b, false);
        Frame();
    }
    std::string Focused() const { return focus->focused() ? focus->focused()->gameObject().GetName() : ""; }
    PadFocus* focus = nullptr;
};

TEST_F(PadFocusTest, InThePauseOverlayTheDpadMovesBetweenItsButtonsAndAPressesOne) {
    EXPECT_EQ(Focused(), "") << "while playing the pad plays";
    Press(eng::PadButton::Start);
    RunFor(0.5f);
    ASSERT_TRUE(game->tra_pause->activeSelf());
    EXPECT_EQ(Focused(), "btn_close") << "the topmost button of the middle first";
    Press(eng::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "btn_restart");
    Press(eng::PadButton::DpadDown);
    EXPECT_EQ(Focused(), "btn_main");
    // Holding the stick down repeats, and stops at the last button down there.
    eng::Input::QueuePadAxis(eng::PadAxis::LeftY, 1);
    RunFor(1.f);
    eng::Input::QueuePadAxis(eng::PadAxis::LeftY, 0);
    Frame();
    // Either switch is accepted, since the test does not fix which of the two is reached from the
    // button above.
    EXPECT_TRUE(Focused() == "switcher_Music" || Focused() == "switcher_Sound") << Focused();
    // One press more than the three steps back from the switches, so it also shows that the focus
    // stops at the top.
    for (int i = 0; i < 4; ++i) Press(eng::PadButton::DpadUp);
    EXPECT_EQ(Focused(), "btn_close");
    Press(eng::PadButton::A);
    RunFor(0.5f);
    EXPECT_FALSE(game->tra_pause->activeSelf()) << "A pressed Continue";
    EXPECT_EQ(Focused(), "");
    EXPECT_EQ(Node("btn_close")->transform().localScale(), eng::Vec3(1, 1, 1)) << "the pulse is undone";
}

TEST_F(PadFocusTest, XAndBStandForTheKnifeAndBackKeys) {
    struct Case {
        eng::PadButton pad;
        eng::Key key;
    };
    for (const Case c : {Case{eng::PadButton::X, eng::Key::K}, Case{eng::PadButton::B, eng::Key::Escape}}) {
        eng::Input::QueuePadButton(c.pad, true);
        Frame();
        // The key that the pad button stands for is seen one frame after the button itself, hence
        // the second frame before the check.
        Frame();
        EXPECT_TRUE(eng::Input::GetKeyDown(c.key)) << static_cast<int>(c.key);
        eng::Input::QueuePadButton(c.pad, false);
        Frame();
        EXPECT_FALSE(eng::Input::GetKey(c.key)) << "a press of the pad is a tap of the key";
    }
    RunFor(0.5f);
    EXPECT_TRUE(game->tra_pause->activeSelf()) << "B (back) paused the game";
}

}  // namespace
