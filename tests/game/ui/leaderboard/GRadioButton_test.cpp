// The radio tab buttons on their own: the group's one selection, the notifications, the looks,
// the highlight and the press animation.
#include "game/ui/leaderboard/GRadioButton.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

namespace {

// Builds a group node with three buttons, "a", "b" and "c", in a fresh runtime for each test. The
// tests call the click and pointer handlers directly and step frames by hand when a press has to
// play out. What the buttons raise lands in the shared `events` list in firing order, so one
// vector comparison checks both who was notified and in what sequence.
class RadioButtons : public ::testing::Test {
protected:
    void SetUp() override {
        runtime = std::make_unique<eng::Runtime>();
        eng::GameObject* groupNode = runtime->GetScene().CreateGameObject("tabs");
        group = groupNode->AddComponent<GRadioButtonLoader>();
        for (const char* name : {"a", "b", "c"}) buttons.push_back(Make(name, groupNode));
    }
    // The looks and the group are assigned before Init, and the two subscriptions come after it,
    // so `events` holds nothing that Init itself might raise. The lambdas copy `name` because they
    // outlive this call.
    GRadioButton* Make(const std::string& name, eng::GameObject* parent) {
        eng::GameObject* node = runtime->GetScene().CreateGameObject(name);
        node->SetParent(parent);
        auto look = [&](const char* part) {
            eng::GameObject* n = runtime->GetScene().CreateGameObject(part);
            n->SetParent(node);
            return n;
        };
        GRadioButton* b = node->AddComponent<GRadioButton>();
        b->clickTrans = look("clickTrans");
        b->disTrans = look("disTrans");
        b->grayMask = look("grayMask");
        b->grayMask->SetActive(false);
        b->gRadioButtonLoader = group;
        b->Init();
        b->onSelected.Subscribe([this, name] { events.push_back(name + "+"); });
        b->onExit.Subscribe([this, name] { events.push_back(name + "-"); });
        return b;
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.f / 70);
    }
    // A button showing both looks or neither gets a third text, which matches neither expected
    // value and so fails the comparison.
    static std::string Look(GRadioButton* b) {
        const bool on = b->clickTrans->activeSelf(), off = b->disTrans->activeSelf();
        return on == off ? "both or neither" : on ? "selected" : "unselected";
    }

    std::unique_ptr<eng::Runtime> runtime;
    GRadioButtonLoader* group = nullptr;
    std::vector<GRadioButton*> buttons;
    std::vector<std::string> events;
    eng::PointerEventData pointer;
};

}  // namespace

TEST_F(RadioButtons, OneSelectionPerGroupAndAClickOnTheSelectionDoesNothing) {
    for (GRadioButton* b : buttons) EXPECT_EQ(Look(b), "unselected");
    buttons[0]->Click();
    buttons[2]->OnPointerClick(pointer);
    buttons[2]->Click();  // already the selection: no notification at all
    // Moving from a to c raises the old button's exit before the new one's selection.
    EXPECT_EQ(events, (std::vector<std::string>{"a+", "a-", "c+"}));
    EXPECT_EQ(group->last.Get(), buttons[2]);
    EXPECT_EQ(Look(buttons[0]), "unselected");
    EXPECT_EQ(Look(buttons[2]), "selected");
    EXPECT_FALSE(buttons[0]->isSelected);
    EXPECT_TRUE(buttons[2]->isSelected);

    // Without a group every click selects again.
    GRadioButton* loose = Make("d", nullptr);
    // Make put it in the group; with that link cleared there is no last selection to compare with,
    // so the second click notifies too and no "d-" appears.
    loose->gRadioButtonLoader = nullptr;
    events.clear();
    loose->Click();
    loose->Click();
    EXPECT_EQ(events, (std::vector<std::string>{"d+", "d+"}));
}

TEST_F(RadioButtons, PointerInputIsIgnoredWhenNotInteractable) {
    GRadioButton* b = buttons[1];
    b->isAni = true;
    b->OnPointerEnter(pointer);
    EXPECT_TRUE(b->grayMask->activeSelf());
    b->OnPointerExit(pointer);
    EXPECT_FALSE(b->grayMask->activeSelf());

    b->interactable = false;
    b->OnPointerEnter(pointer);
    b->OnPointerDown(pointer);
    // Six frames are one more than a full press takes, and isAni is on, so a press that had
    // started would show in the scale.
    Frames(6);
    b->OnPointerClick(pointer);
    EXPECT_FALSE(b->grayMask->activeSelf());
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 1);
    EXPECT_TRUE(events.empty());
    // Code can still select it.
    b->Click();
    EXPECT_EQ(events, (std::vector<std::string>{"b+"}));
}

TEST_F(RadioButtons, APressShrinksTheButtonInFiveFramesAndTheReleaseRestoresIt) {
    GRadioButton* b = buttons[0];
    b->isAni = true;
    b->OnPointerDown(pointer);
    std::vector<float> scales;
    for (int i = 0; i < 6; ++i) {
        Frames(1);
        scales.push_back(b->transform().localScale().x);
    }
    // Five steps of 0.02 take the scale from 1 to 0.9; the sixth sample shows that it then holds.
    const std::vector<float> down = {0.98f, 0.96f, 0.94f, 0.92f, 0.9f, 0.9f};
    for (size_t i = 0; i < down.size(); ++i) EXPECT_NEAR(scales[i], down[i], 1e-5) << "frame " << i + 1;

    // A release half-way through a press starts from 0.9 all the same.
    b->OnPointerDown(pointer);
    Frames(2);
    b->OnPointerUp(pointer);
    Frames(5);
    EXPECT_FLOAT_EQ(b->transform().localScale().x, 1);

    // Without the animation setting a press leaves the scale alone.
    buttons[1]->OnPointerDown(pointer);
    // isAni was not set on this button, so the five frames that would complete a shrink leave it
    // at 1.
    Frames(5);
    EXPECT_FLOAT_EQ(buttons[1]->transform().localScale().x, 1);
}
