// Steering the dropper on a desktop: the mouse follow, key steps and glides, the pad, the keys
// that drop and pause, and nothing steering behind an overlay.
#include <cmath>

#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Key and MouseTo queue an input and then step one frame, so the checks after them see it already
// handled. Tests that need several inputs in the same frame queue them by hand.
class Steering : public MainGame {
protected:
    // Measured in the parent's space, which matches the x given to FieldPoint: after
    // MouseTo(FieldPoint(150)) it reads about 150.
    float LocalX() const { return game->cloud->transform().localPosition().x; }
    void Key(eng::Key key, bool down) {
        eng::Input::QueueKey(key, down);
        Frame();
    }
    // Pointer id -1 is the mouse and 0 is a finger; the two steer differently.
    void MouseTo(eng::Vec2 screen) {
        eng::Input::QueuePointerMove(-1, screen);
        Frame();
    }
    // Waits until a fruit hangs and _canTouch is 0, because the drop tests need a fruit to
    // release. The limit of 100 frames ends the loop when no fruit comes.
    void WaitForFruit() {
        for (int i = 0; i < 100 && !(game->GetCurWM() && game->_canTouch == 0); ++i) Frame();
        ASSERT_NE(game->GetCurWM(), nullptr);
    }
};

TEST_F(Steering, TheDropperFollowsTheMouseOverTheFieldAndAClickDropsWhereThePointerIs) {
    MouseTo(FieldPoint(150));
    EXPECT_NEAR(LocalX(), 150, 1);
    EXPECT_FALSE(Node("joy_bg")->activeSelf());
    // Past the bounds (still over the field's frame) it stops at the bound.
    MouseTo(FieldPoint(-360));
    EXPECT_NEAR(CloudX(), game->cloud->cloud_Left->transform().position().x, 0.01f);

    // A click with no move before it drops at the click, not where the dropper was.
    const eng::Handle<Watermelon> dropped(game->GetCurWM());
    const eng::Vec2 at = FieldPoint(-100);
    // Press and release are queued before a single Frame, so a click that begins and ends within
    // one frame must still drop. The dropper stands at the left bound at this point, so a landing
    // near -100 shows that the click itself moved it.
    eng::Input::QueuePointerDown(-1, at);
    eng::Input::QueuePointerUp(-1, at);
    Frame();
    ASSERT_TRUE(dropped);
    // A dropped fruit becomes a child of tra_wm; the tests below use this parent as the sign of a
    // drop too.
    EXPECT_EQ(dropped->gameObject().GetParent(), game->tra_wm.Get());
    EXPECT_NEAR(game->tra_wm->transform().InverseTransformPoint(dropped->transform().position().XY()).x, -100, 1.5f);
    EXPECT_FALSE(Node("joy_bg")->activeSelf()) << "the mouse does not open the joystick";

    // Over the top bar (the pause button) the pointer steers nothing.
    const float x = LocalX();
    eng::GameObject* pause = Node("btn_pause");
    MouseTo(ScreenOf(*pause, pause->transform().rect().Center()));
    EXPECT_FLOAT_EQ(LocalX(), x);
}

TEST_F(Steering, JoystickSteeringKeepsTheMouseOnTheStickAndTouchesAlwaysUseIt) {
    // A finger: the stick opens and a still finger right of the press keeps sliding.
    const eng::Vec2 press = FieldPoint(0);
    eng::Input::QueuePointerDown(0, press);
    Frame();
    // The finger moves once, 40 pixels right of its press, and then sends nothing more. Travel
    // measured after x0 therefore comes from the held offset.
    eng::Input::QueuePointerMove(0, {press.x + 40, press.y});
    Frame();
    EXPECT_TRUE(Node("joy_bg")->activeSelf());
    const float x0 = LocalX();
    RunFor(0.3f);
    EXPECT_GT(LocalX(), x0 + 20) << "the stick's offset sets a speed";
    eng::Input::QueuePointerUp(0, {press.x + 40, press.y});
    Frame();

    game->cloud->followMouse = false;
    MouseTo(FieldPoint(-200));
    // The finger part left the dropper right of the centre, so a mouse pulling it towards -200
    // would have made x negative.
    EXPECT_GT(LocalX(), 0) << "with the joystick setting the pointer alone does not steer";
    eng::Input::QueuePointerDown(-1, FieldPoint(-200));
    Frame();
    EXPECT_TRUE(Node("joy_bg")->activeSelf()) << "the mouse presses the stick";
    eng::Input::QueuePointerUp(-1, FieldPoint(-200));
    Frame();
}

TEST_F(Steering, ATapMovesOneSmallFruitAndHoldingGlidesFasterAndFaster) {
    struct Case {
        eng::Key key;
        float dir;
    };
    // The directions alternate, so the steps cancel out and the dropper stays near its start, away
    // from the bounds.
    for (const Case c : {Case{eng::Key::RightArrow, 1}, Case{eng::Key::A, -1}, Case{eng::Key::D, 1}, Case{eng::Key::LeftArrow, -1}}) {
        const float x0 = LocalX();
        // Down and up within one frame still steps.
        eng::Input::QueueKey(c.key, true);
        eng::Input::QueueKey(c.key, false);
        RunFor(0.2f);
        EXPECT_NEAR(LocalX() - x0, c.dir * Cloud::kKeyStep, 0.01f) << static_cast<int>(c.key);
    }
    MouseTo(FieldPoint(-360));  // from the left bound
    const float start = LocalX();
    Key(eng::Key::RightArrow, true);
    RunFor(0.3f);
    const float early = LocalX() - start;
    // mid and late are the distances covered in two equal spans, 0.3 to 0.45 s and 0.45 to 0.6 s.
    // A steady speed would make them equal and fail the factor of 1.15. The first 0.3 s are left
    // out because they include the step made by the press.
    RunFor(0.15f);
    const float mid = LocalX() - start - early;
    RunFor(0.15f);
    const float late = LocalX() - start - early - mid;
    Key(eng::Key::RightArrow, false);
    EXPECT_GT(late, mid * 1.15f) << "holding speeds up";
    const float stopped = LocalX();
    RunFor(0.2f);
    EXPECT_FLOAT_EQ(LocalX(), stopped) << "letting go stops";
}

TEST_F(Steering, ThePadSteersWithItsStickAndDpadDropsWithAAndPausesWithStart) {
    const float x0 = LocalX();
    eng::Input::QueuePadAxis(eng::PadAxis::LeftX, -1);
    RunFor(0.1f);
    // The stick goes back to 0 before x1 is read, so the D-pad step is measured from a dropper at
    // rest.
    eng::Input::QueuePadAxis(eng::PadAxis::LeftX, 0);
    Frame();
    EXPECT_LT(LocalX(), x0 - 50);
    const float x1 = LocalX();
    eng::Input::QueuePadButton(eng::PadButton::DpadRight, true);
    eng::Input::QueuePadButton(eng::PadButton::DpadRight, false);
    RunFor(0.2f);
    EXPECT_NEAR(LocalX() - x1, Cloud::kKeyStep, 0.01f);

    // Taken before the press, because the check is about the fruit that hung then, not one that
    // may hang afterwards.
    const eng::Handle<Watermelon> hanging(game->GetCurWM());
    eng::Input::QueuePadButton(eng::PadButton::A, true);
    Frame();
    eng::Input::QueuePadButton(eng::PadButton::A, false);
    Frame();
    EXPECT_EQ(hanging->gameObject().GetParent(), game->tra_wm.Get()) << "A drops";

    eng::Input::QueuePadButton(eng::PadButton::Start, true);
    Frame();
    eng::Input::QueuePadButton(eng::PadButton::Start, false);
    RunFor(0.5f);
    EXPECT_TRUE(game->tra_pause->activeSelf()) << "Start pauses";
}

TEST_F(Steering, SpaceAndEnterDropAndEscapeOrPPauseAndResume) {
    for (const eng::Key drop : {eng::Key::Space, eng::Key::Return, eng::Key::KeypadEnter}) {
        WaitForFruit();
        const eng::Handle<Watermelon> hanging(game->GetCurWM());
        Key(drop, true);
        Key(drop, false);
        EXPECT_EQ(hanging->gameObject().GetParent(), game->tra_wm.Get()) << static_cast<int>(drop);
    }
    for (const eng::Key pause : {eng::Key::Escape, eng::Key::P}) {
        WaitForFruit();  // before the pause: a paused game refills nothing
        Key(pause, true);
        Key(pause, false);
        RunFor(0.5f);
        EXPECT_TRUE(game->tra_pause->activeSelf()) << static_cast<int>(pause);
        ASSERT_NE(game->GetCurWM(), nullptr);
        // Paused, Space does not drop; the same key resumes.
        const eng::Handle<Watermelon> hanging(game->GetCurWM());
        Key(eng::Key::Space, true);
        Key(eng::Key::Space, false);
        EXPECT_NE(hanging->gameObject().GetParent(), game->tra_wm.Get());
        Key(pause, true);
        Key(pause, false);
        RunFor(0.5f);
        EXPECT_FALSE(game->tra_pause->activeSelf());
        // Back at 0, the value WaitForFruit waits for, so the next key starts from a playable
        // field.
        EXPECT_EQ(game->_canTouch, 0);
    }
}

TEST_F(Steering, NothingSteersBehindAnOverlayAndNothingIsReplayedAfterIt) {
    for (const char* name : {"tra_pause", "tra_challengeLose"}) {
        eng::GameObject* overlay = Node(name);
        game->ShowTransAnimation(overlay);
        RunFor(0.5f);
        const float x = LocalX();
        // Key, mouse and stick are all used while the overlay is up, so one unchanged x covers the
        // three ways of steering.
        Key(eng::Key::RightArrow, true);
        RunFor(0.5f);
        MouseTo(FieldPoint(-200));
        eng::Input::QueuePadAxis(eng::PadAxis::LeftX, 1);
        RunFor(0.2f);
        EXPECT_FLOAT_EQ(LocalX(), x) << name;
        // The key and the stick are released before the overlay closes. If held or queued input
        // were kept, x would shift in the 0.5 s after it.
        Key(eng::Key::RightArrow, false);
        eng::Input::QueuePadAxis(eng::PadAxis::LeftX, 0);
        game->HideTransAnimation(overlay);
        RunFor(0.5f);
        EXPECT_FLOAT_EQ(LocalX(), x) << name << ": a key let go or a pointer moved behind it moves nothing after";
    }
}

}  // namespace
