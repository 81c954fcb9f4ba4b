#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "engine/ui/ScrollRect.h"

using namespace eng;

namespace {
/// A 400 x 400 view over a 400 x 1200 list pinned at its top: 800 units can scroll.
struct ScrollRectTest : uitest::UiTest {
    ScrollRect* scroll = nullptr;
    GameObject* content = nullptr;

    void SetUp() override {
        UiTest::SetUp();
        GameObject* canvas = MakeCanvas("C", 0);
        Image* view = MakeImage("view", canvas, {400, 400});
        view->gameObject().AddComponent<RectMask2D>();
        content = scene.CreateGameObject("content", &view->gameObject());
        content->transform().SetAnchorMin({0, 1});
        content->transform().SetAnchorMax({1, 1});
        content->transform().SetPivot({0.5f, 1});
        content->transform().SetSizeDelta({0, 1200});
        scroll = view->gameObject().AddComponent<ScrollRect>();
        scroll->content = content;
    }
    float Top() const { return content->transform().anchoredPosition().y; }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
};
}  // namespace

TEST_F(ScrollRectTest, NormalizedPositionIsClampedAndMovesTheContent) {
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    struct Case {
        float set, read, top;
    };
    const Case cases[] = {{0, 0, 800}, {0.25f, 0.25f, 600}, {1.5f, 1, 0}, {-3, 0, 800}};
    for (const Case& c : cases) {
        scroll->SetVerticalNormalizedPosition(c.set);
        EXPECT_NEAR(scroll->verticalNormalizedPosition(), c.read, 1e-4f) << c.set;
        EXPECT_NEAR(Top(), c.top, 1e-3f) << c.set;
    }
}

TEST_F(ScrollRectTest, WheelScrollsAndStaysInsideItsEnds) {
    scroll->movementType = ScrollRect::MovementType::Clamped;
    const Vec2 over = S({0, 0});
    Input::QueueWheel(over, {0, 1});  // away from the user at the top: nothing above
    Frame();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1, 1e-4f);
    Input::QueueWheel(over, {0, -2});
    Frame();
    EXPECT_NEAR(Top(), 2 * scroll->scrollSensitivity, 1e-3f);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 1 - 100.f / 800, 1e-4f);
    Input::QueueWheel(over, {0, -100});
    Frame();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-4f);

    // Elastic: the wheel may pull past an end, and the content springs back.
    scroll->movementType = ScrollRect::MovementType::Elastic;
    Input::QueueWheel(over, {0, -3});
    Frame();
    EXPECT_LT(scroll->verticalNormalizedPosition(), 0);
    Frames(70);
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3f);
    // A wheel turned outside the view does nothing.
    Input::QueueWheel(S({0, 500}), {0, 5});
    Frame();
    EXPECT_NEAR(scroll->verticalNormalizedPosition(), 0, 1e-3f);
}

TEST_F(ScrollRectTest, DragMovesTheContentAndItGlidesOnAfterRelease) {
    Vec2 p = S({0, -100});
    Input::QueuePointerDown(-1, p);
    Frame();
    for (int i = 0; i < 10; ++i) {
        p.y += 20;  // drag upwards: later items come into view
        Input::QueuePointerMove(-1, p);
        Frame();
    }
    // The drag starts from where it passed the threshold (the first step), so the content
    // follows the other nine steps exactly and does not jump.
    EXPECT_NEAR(Top(), 180, 1e-3f);
    Input::QueuePointerUp(-1, p);
    Frame();
    const float released = Top();
    EXPECT_GT(scroll->velocity().y, 100);
    Frames(400);
    EXPECT_GT(Top(), released + 50);
    EXPECT_NEAR(scroll->velocity().y, 0, 1e-3f);
    EXPECT_LE(scroll->verticalNormalizedPosition(), 1);
    EXPECT_GE(scroll->verticalNormalizedPosition(), 0);
}
