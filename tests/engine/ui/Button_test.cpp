/*
 * Clicks a button through queued pointer input and checks which listeners hear it, then holds it
 * down and checks the look it keeps until release.
 */
#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "engine/ui/Button.h"
#include "engine/ui/CanvasGroup.h"

using namespace eng;

namespace {
struct ButtonTest : uitest::UiTest {};
}  // namespace

TEST_F(ButtonTest, ClicksReachListenersOnlyWhileInteractable) {
    GameObject* canvas = MakeCanvas("C", 0);
    Image* img = MakeImage("btn", canvas);
    auto* button = img->gameObject().AddComponent<Button>();
    int a = 0, b = 0;
    const int idA = button->onClick.AddListener([&] { ++a; });
    // A listener that removes itself still lets the others run this time.
    int idB = 0;
    // The listener captures idB by reference because the id exists only once AddListener has
    // returned; by the first click it is set.
    idB = button->onClick.AddListener([&] {
        ++b;
        button->onClick.RemoveListener(idB);
    });
    Click(S({0, 0}));
    Click(S({0, 0}));
    EXPECT_EQ(a, 2);
    EXPECT_EQ(b, 1);

    button->interactable = false;
    Click(S({0, 0}));
    // The button's own flag goes back on first, so the next click is stopped by the group on the
    // parent canvas alone.
    button->interactable = true;
    auto* group = canvas->AddComponent<CanvasGroup>();
    group->interactable = false;
    Click(S({0, 0}));
    EXPECT_EQ(a, 2);
    group->interactable = true;

    EXPECT_TRUE(button->onClick.RemoveListener(idA));
    EXPECT_FALSE(button->onClick.RemoveListener(idA));
    Click(S({0, 0}));
    EXPECT_EQ(a, 2);
}

TEST_F(ButtonTest, PressTintsAndScalesUntilRelease) {
    GameObject* canvas = MakeCanvas("C", 0);
    Image* img = MakeImage("btn", canvas);
    auto* button = img->gameObject().AddComponent<Button>();
    button->transition = Button::Transition::ColorTintAndScale;
    // Starting from 2 instead of 1 shows that pressedScale multiplies the scale the object had,
    // and that release brings back 2, not 1.
    img->transform().SetLocalScale({2, 2, 1});
    Input::QueuePointerDown(-1, S({0, 0}));
    Frame();
    EXPECT_TRUE(button->isPressed());
    EXPECT_EQ(img->transitionTint(), button->pressedColor);
    EXPECT_NEAR(img->transform().localScale().x, 2 * button->pressedScale, 1e-5f);
    EXPECT_EQ(img->GetColor(), Color::White());  // the tint is kept apart from the colour
    Input::QueuePointerUp(-1, S({0, 300}));
    Frame();
    EXPECT_FALSE(button->isPressed());
    EXPECT_NEAR(img->transform().localScale().x, 2, 1e-5f);
    EXPECT_EQ(img->transitionTint(), button->normalColor);
}
