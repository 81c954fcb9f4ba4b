/*
 * Drives a joystick with one finger and checks where its background appears, which value each
 * offset gives, and that release resets and hides it.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "UiTestKit.h"
#include "engine/ui/FloatingJoystick.h"

using namespace eng;

namespace {
struct FloatingJoystickTest : uitest::UiTest {};
}  // namespace

TEST_F(FloatingJoystickTest, BackgroundFollowsTheTouchAndTheValueHasADeadZone) {
    GameObject* canvas = MakeCanvas("C", 0);
    Image* area = MakeImage("area", canvas, {750, 1334});
    Image* bg = MakeImage("bg", &area->gameObject(), {200, 200});  // radius 100
    Image* knob = MakeImage("handle", &bg->gameObject(), {60, 60});
    auto* stick = area->gameObject().AddComponent<FloatingJoystick>();
    stick->background = &bg->gameObject();
    stick->handle = &knob->gameObject();
    stick->deadZone = 0.2f;
    Frame();
    EXPECT_FALSE(bg->gameObject().activeSelf());

    const Vec2 press = S({-100, -300});
    Input::QueuePointerDown(0, press);
    Frame();
    ASSERT_TRUE(bg->gameObject().activeSelf());
    EXPECT_NEAR(bg->transform().position().x, -100, 1e-3f);
    EXPECT_NEAR(bg->transform().position().y, -300, 1e-3f);

    struct Case {
        Vec2 offset;  // screen pixels from the press
        float h, v;
    };
    const float d = std::sqrt(0.5f);
    // Offsets are divided by the radius of 100. The dead zone cuts off without rescaling: 50
    // pixels give 0.5 as they are, while (10, 10) has length 0.14, under 0.2, and gives 0. (-300,
    // 300) is cut to length 1, about 0.71 on each axis.
    const Case cases[] = {
        {{50, 0}, 0.5f, 0},    {{100, 0}, 1, 0},  {{0, -300}, 0, -1},
        {{10, 10}, 0, 0},      // inside the dead zone
        {{-300, 300}, -d, d},  // past the rim: the direction, at length 1
    };
    for (const Case& c : cases) {
        Input::QueuePointerMove(0, press + c.offset);
        Frame();
        EXPECT_NEAR(stick->Horizontal(), c.h, 1e-3f) << c.offset.x << "," << c.offset.y;
        EXPECT_NEAR(stick->Vertical(), c.v, 1e-3f) << c.offset.x << "," << c.offset.y;
        // The knob shows the reported value, not the raw touch: it rests in the middle inside the
        // dead zone and stops at the rim.
        EXPECT_NEAR(knob->transform().anchoredPosition().x, c.h * 100, 1e-2f);
    }
    Input::QueuePointerUp(0, press);
    Frame();
    EXPECT_EQ(stick->Horizontal(), 0);
    EXPECT_EQ(stick->Vertical(), 0);
    EXPECT_FALSE(bg->gameObject().activeSelf());
}
