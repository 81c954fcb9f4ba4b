/*
 * Checks the two ways these interface components receive their values: from JSON template settings
 * and from a live object that is copied. In the first test each component is created by type name,
 * loaded while detached and then attached, and the functions queued in the shared context run
 * before anything is checked. In the second test a whole widget is instantiated, and its
 * references must lead into the new tree while the source keeps its own. Both tests build on the
 * headless scene of the shared kit.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "UiTestKit.h"
#include "engine/io/ComponentRegistry.h"
#include "engine/io/Template.h"
#include "engine/ui/Button.h"
#include "engine/ui/ScrollRect.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"

using namespace eng;

namespace {
struct UiComponentsTest : uitest::UiTest {
    void SetUp() override {
        UiTest::SetUp();
        // Build creates components by type name, so the types must be in the registry before a
        // test calls it.
        RegisterUiComponents();
    }
    /// Builds a registered component on `go` from template settings, as the template loader does.
    template <class T>
    T* Build(GameObject* go, const char* type, const char* json, TemplateContext& context) {
        std::unique_ptr<Component> c = ComponentRegistry::Create(type);
        EXPECT_NE(c, nullptr) << type;
        // Loading happens before attaching, so the object receives a component that already has
        // its settings. Ownership then moves to the object; the returned pointer only observes it
        // and is null if the registered type is not a T.
        c->Load(nlohmann::json::parse(json), context);
        return dynamic_cast<T*>(go->AttachComponent(std::move(c)));
    }
};
}  // namespace

TEST_F(UiComponentsTest, TemplateSettingsAreReadAndBadValuesKeepDefaults) {
    GameObject* root = scene.CreateGameObject("Window");
    GameObject* label = scene.CreateGameObject("txt_title", root);
    TemplateContext context;
    context.m_Path = "UIPrefabs/Test";
    context.m_Root = root;
    auto* canvas = Build<Canvas>(root, "Canvas", R"({"overrideSorting": true, "sortingOrder": 300, "sortingLayerName": "pop"})",
                                 context);
    auto* img = Build<Image>(root, "Image",
                             R"({"color": "#FF000080", "type": "Filled", "fillMethod": "Radial360", "fillOrigin": "Top",
                                 "fillAmount": 0.5, "raycastTarget": false})",
                             context);
    auto* text = Build<Text>(label, "Text",
                             R"({"text": "Hi", "fontSize": "big", "alignment": "MiddleCenter", "color": [255, 128, 0],
                                 "horizontalOverflow": "Sideways"})",
                             context);
    auto* button = Build<Button>(root, "Button", R"({"targetGraphic": "txt_title", "transition": "Scale"})", context);
    // The queued functions run once every component exists, so a setting on one node can refer to
    // a component on another, as the button's target does.
    for (auto& fn : context.m_After) fn();

    EXPECT_TRUE(canvas->overrideSorting);
    EXPECT_EQ(canvas->sortingOrder, 300);
    EXPECT_EQ(canvas->sortingLayerIndex(), 1);
    EXPECT_EQ(img->type, Image::Type::Filled);
    EXPECT_EQ(img->fillOrigin, Image::Top);
    EXPECT_FLOAT_EQ(img->fillAmount, 0.5f);
    EXPECT_FALSE(img->raycastTarget);
    // The last two of the eight hex digits are alpha: 80 is 128, so alpha is 128 / 255, about
    // 0.502.
    EXPECT_NEAR(img->color.a, 128 / 255.f, 1e-6f);
    EXPECT_EQ(text->text, "Hi");
    EXPECT_EQ(text->fontSize, 14);  // not a number: the default stays
    EXPECT_EQ(text->alignment, TextAnchor::MiddleCenter);
    EXPECT_EQ(text->horizontalOverflow, HorizontalWrapMode::Wrap);  // unknown name: default
    // An array colour counts in bytes too: the middle entry, 128, becomes 128 / 255.
    EXPECT_NEAR(text->color.g, 128 / 255.f, 1e-6f);
    // The setting names a node, and the graphic found on that node, here the label's Text, becomes
    // the target.
    EXPECT_EQ(button->targetGraphic.Get(), text);
    EXPECT_EQ(button->transition, Button::Transition::Scale);
}

TEST_F(UiComponentsTest, ACopyOfALiveWidgetPointsAtItsOwnNodes) {
    GameObject* canvas = MakeCanvas("C", 0);
    Image* view = MakeImage("view", canvas, {300, 300});
    GameObject* content = scene.CreateGameObject("content", &view->gameObject());
    Image* icon = MakeImage("icon", content, {50, 50});
    auto* scroll = view->gameObject().AddComponent<ScrollRect>();
    scroll->content = content;
    auto* button = view->gameObject().AddComponent<Button>();
    button->targetGraphic = icon;
    int clicks = 0;
    button->onClick.AddListener([&] { ++clicks; });

    // Both references point below the view, so their targets are copied along with it and have
    // counterparts for the copy to use.
    GameObject* copy = Instantiate(view->gameObject(), canvas);
    ASSERT_NE(copy, nullptr);
    auto* scrollCopy = copy->GetComponent<ScrollRect>();
    auto* buttonCopy = copy->GetComponent<Button>();
    ASSERT_NE(scrollCopy, nullptr);
    ASSERT_NE(buttonCopy, nullptr);
    EXPECT_EQ(scrollCopy->content.Get(), copy->Find("content"));
    EXPECT_EQ(buttonCopy->targetGraphic.Get(), copy->Find("content/icon")->GetComponent<Image>());
    EXPECT_EQ(scroll->content.Get(), content);  // the original keeps its own
    EXPECT_EQ(buttonCopy->onClick.listenerCount(), 0);  // listeners stay with the original
}
