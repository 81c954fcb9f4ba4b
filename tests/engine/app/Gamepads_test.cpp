// Game controllers through SDL's game controller layer, driven by a virtual pad.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/app/Gamepads.h"
#include "engine/ui/Input.h"

namespace {
using eng::Input;
using eng::PadAxis;
using eng::PadButton;

// Gives each test a fresh virtual pad. State set on the joystick travels through SDL's event queue
// to pads.Handle, and from there to the Input calls that the tests check.
class Gamepad : public ::testing::Test {
protected:
    // The pad is attached after pads.Open(), so its arrival is an event that the closing Pump
    // hands over, as when a player plugs one in.
    void SetUp() override {
        Input::Reset();
        ASSERT_TRUE(pads.Open());
        index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                          SDL_CONTROLLER_BUTTON_MAX, 0);
        ASSERT_GE(index, 0) << SDL_GetError();
        // Setting virtual buttons and axes takes an open joystick handle; this one belongs to the
        // fixture, which closes it itself.
        joystick = SDL_JoystickOpen(index);
        ASSERT_NE(joystick, nullptr) << SDL_GetError();
        Pump();
    }
    // Runs even when an ASSERT in SetUp has failed, so it releases only what was really opened.
    void TearDown() override {
        if (joystick) SDL_JoystickClose(joystick);
        if (index >= 0) SDL_JoystickDetachVirtual(index);
        pads.Close();
        Input::Reset();
    }
    /// What the window shell does each frame, then the frame's input step.
    void Pump() {
        // Values set on a virtual joystick become events only on an update, so this comes before
        // the polling. BeginFrame follows the events so that the new frame sees them.
        SDL_JoystickUpdate();
        SDL_Event e;
        while (SDL_PollEvent(&e)) pads.Handle(e);
        (void)Input::BeginFrame();
    }
    // Includes a Pump, so one call is one whole frame.
    void Press(SDL_GameControllerButton b, bool down) {
        SDL_JoystickSetVirtualButton(joystick, b, down ? 1 : 0);
        Pump();
    }

    eng::Gamepads pads;
    // -1 and null mean nothing to release; TearDown relies on both.
    int index = -1;
    SDL_Joystick* joystick = nullptr;
};

TEST_F(Gamepad, APluggedPadIsOpenedAndItsButtonsArriveByTheirPlace) {
    EXPECT_EQ(pads.Count(), 1);
    EXPECT_EQ(Input::padCount(), 1);
    struct Case {
        SDL_GameControllerButton sdl;
        PadButton pad;
    };
    // Each button goes through three frames: pressed, still held, and released. Only the first may
    // report the down edge.
    for (const Case c : {Case{SDL_CONTROLLER_BUTTON_A, PadButton::A}, Case{SDL_CONTROLLER_BUTTON_B, PadButton::B},
                         Case{SDL_CONTROLLER_BUTTON_X, PadButton::X}, Case{SDL_CONTROLLER_BUTTON_START, PadButton::Start},
                         Case{SDL_CONTROLLER_BUTTON_DPAD_LEFT, PadButton::DpadLeft},
                         Case{SDL_CONTROLLER_BUTTON_DPAD_DOWN, PadButton::DpadDown}}) {
        Press(c.sdl, true);
        EXPECT_TRUE(Input::GetPadButtonDown(c.pad)) << static_cast<int>(c.pad);
        EXPECT_TRUE(Input::GetPadButton(c.pad));
        Pump();
        EXPECT_FALSE(Input::GetPadButtonDown(c.pad)) << "an edge lasts one frame";
        EXPECT_TRUE(Input::GetPadButton(c.pad));
        Press(c.sdl, false);
        EXPECT_FALSE(Input::GetPadButton(c.pad));
    }
}

TEST_F(Gamepad, SticksReadMinusOneToOneWithADeadZoneAroundTheCentre) {
    struct Case {
        Sint16 raw;
        float value;
    };
    // 16384 is half way out, and 0.375 fits a dead zone of 0.2 with the remainder stretched to the
    // full range: (0.5 - 0.2) / 0.8. By the same measure -6000 is about -0.18 and reads 0.
    for (const Case c : {Case{32767, 1.f}, Case{-32768, -1.f}, Case{3000, 0.f}, Case{-6000, 0.f}, Case{16384, 0.375f}}) {
        SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, c.raw);
        Pump();
        EXPECT_NEAR(Input::GetPadAxis(PadAxis::LeftX), c.value, 0.01f) << c.raw;
    }
    EXPECT_FLOAT_EQ(eng::Gamepads::AxisValue(-32768, true), 0.f) << "a trigger never reads below 0";
}

TEST_F(Gamepad, UnpluggingMidPressLetsGoOfEverythingAndRumbleWithoutPadsIsHarmless) {
    // Not pumped here: the Press on the next line delivers the stick and the button in the same
    // frame.
    SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX, 32767);
    Press(SDL_CONTROLLER_BUTTON_A, true);
    ASSERT_TRUE(Input::GetPadButton(PadButton::A));
    SDL_JoystickClose(joystick);
    // Cleared, like index below, so that TearDown doesn't close or detach the pad a second time.
    joystick = nullptr;
    SDL_JoystickDetachVirtual(index);
    index = -1;
    // Brings the removal event; no release of the button or the stick was sent before it.
    Pump();
    EXPECT_EQ(pads.Count(), 0);
    EXPECT_EQ(Input::padCount(), 0);
    EXPECT_FALSE(Input::GetPadButton(PadButton::A));
    EXPECT_FLOAT_EQ(Input::GetPadAxis(PadAxis::LeftX), 0.f);
    EXPECT_FALSE(pads.Rumble(1, 1, 100)) << "no pad took it";
}

}  // namespace
