#include <gtest/gtest.h>

#include <cmath>

#include "UiTestKit.h"
#include "engine/io/Template.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/UiComponents.h"

using namespace eng;

namespace {
struct CanvasTest : uitest::UiTest {};
}  // namespace

TEST_F(CanvasTest, ScalerMatchSetsTheRootCanvasSize) {
    struct Case {
        int w, h;
        float match;
        float canvasW, canvasH;
    };
    // Reference 750 x 1334. Match 0 keeps the width, 1 the height; 0.5 blends in log space.
    const Case cases[] = {
        {1080, 1920, 0, 750, 1920 * 750.f / 1080},
        {1080, 1920, 1, 1080 * 1334.f / 1920, 1334},
        {1920, 1080, 0, 750, 1080 * 750.f / 1920},
        {1920, 1080, 1, 1920 * 1334.f / 1080, 1334},
        {1920, 1080, 0.5f, 1920 / std::sqrt((1920 / 750.f) * (1080 / 1334.f)),
         1080 / std::sqrt((1920 / 750.f) * (1080 / 1334.f))},
    };
    GameObject* go = MakeCanvas("Root", 0);
    auto* scaler = go->AddComponent<CanvasScaler>();
    Canvas* canvas = go->GetComponent<Canvas>();
    for (const Case& c : cases) {
        scaler->matchWidthOrHeight = c.match;
        Screen::SetSize(c.w, c.h);
        Frame();
        const Vec2 size = go->transform().rect().Size();
        EXPECT_NEAR(size.x, c.canvasW, 0.05f) << c.w << "x" << c.h << " match " << c.match;
        EXPECT_NEAR(size.y, c.canvasH, 0.05f) << c.w << "x" << c.h << " match " << c.match;
        EXPECT_NEAR(canvas->scaleFactor() * size.x, c.w, 0.05f);
        // The canvas's top-left corner is the screen's top-left corner.
        const Rect r = go->transform().rect();
        const Vec2 corner = canvas->CanvasToScreen().Apply({r.x, r.y + r.height});
        EXPECT_NEAR(corner.x, 0, 1e-3f);
        EXPECT_NEAR(corner.y, c.h, 1e-2f);
    }
}

TEST_F(CanvasTest, NestedCanvasUsesItsRootsScaleAndPointsMapBothWays) {
    GameObject* root = MakeCanvas("Root", 0);
    root->AddComponent<CanvasScaler>()->matchWidthOrHeight = 1;
    Screen::SetSize(375, 667);  // half the reference: scale 0.5
    Frame();
    GameObject* window = MakeCanvas("Window", 10, root);
    Image* img = MakeImage("img", window, {100, 100}, {100, 200});
    img->transform().SetLocalRotation(90);
    EXPECT_NEAR(window->GetComponent<Canvas>()->scaleFactor(), 0.5f, 1e-4f);
    Affine2 m;
    ASSERT_TRUE(LocalToScreenMatrix(img->transform(), m));
    // Local +x of a 90-degree turned image points up the screen (counter-clockwise, y up).
    const Vec2 center = m.Apply({0, 0}), right = m.Apply({10, 0});
    EXPECT_NEAR(center.x, 375 / 2.f + 50, 1e-3f);
    EXPECT_NEAR(center.y, 667 / 2.f + 100, 1e-3f);
    EXPECT_NEAR(right.x - center.x, 0, 1e-3f);
    EXPECT_NEAR(right.y - center.y, 5, 1e-3f);
    Vec2 back;
    ASSERT_TRUE(ScreenToLocalPoint(img->transform(), right, back));
    EXPECT_NEAR(back.x, 10, 1e-3f);
    EXPECT_NEAR(back.y, 0, 1e-3f);
    GameObject* loose = scene.CreateGameObject("loose");
    EXPECT_FALSE(LocalToScreenMatrix(loose->transform(), m));
}

TEST_F(CanvasTest, ACanvasMovedUnderAnotherGetsItsOwnRectBack) {
    GameObject* root = MakeCanvas("Root", 0);
    GameObject* layer = scene.CreateGameObject("PopupRoot", root);
    layer->transform().StretchToParent();
    // A window template: a stretched canvas, built at the top level first.
    GameObject* window = scene.CreateGameObject("Window");
    window->transform().StretchToParent(10, 20, 30, 40);
    auto* canvas = window->AddComponent<Canvas>();
    canvas->overrideSorting = true;
    Screen::SetSize(400, 600);
    Frame();
    EXPECT_EQ(window->transform().rect().Size(), (Vec2{400, 600}));  // a root: the screen
    window->SetParent(layer);
    Frame();
    EXPECT_EQ(window->transform().rect().Size(), (Vec2{400 - 40, 600 - 60}));  // its insets again
}

TEST_F(CanvasTest, DrawOrderFollowsLayersOrdersAndTheHierarchyAsCanvasesComeGoAndMove) {
    // Which image the walk visits in which place, by name.
    auto order = [&] {
        std::string names;
        WalkGraphics(scene, [&](const GraphicVisit& v) { names += v.graphic->gameObject().GetName() + " "; });
        return names;
    };
    GameObject* back = MakeCanvas("Back", 0);
    MakeImage("b", back);
    GameObject* front = MakeCanvas("Front", 5);
    MakeImage("f", front);
    GameObject* pop = MakeCanvas("Pop", -100, nullptr, "pop");
    MakeImage("p", pop);
    GameObject* nested = MakeCanvas("Nested", 10, back);  // overrides sorting: above Front
    MakeImage("n", nested);
    GameObject* plain = scene.CreateGameObject("Plain", front);  // a canvas that draws with its parent
    plain->AddComponent<Canvas>();
    MakeImage("q", plain);
    MakeImage("f2", front);
    EXPECT_EQ(order(), "b f q f2 n p ");

    // Equal orders go by hierarchy; moving a sibling moves its canvas.
    front->GetComponent<Canvas>()->sortingOrder = 0;
    EXPECT_EQ(order(), "b f q f2 n p ");
    front->SetAsFirstSibling();
    EXPECT_EQ(order(), "f q f2 b n p ");

    // A disabled canvas hides the canvases under it, even those sorted on their own.
    back->GetComponent<Canvas>()->SetEnabled(false);
    EXPECT_EQ(order(), "f q f2 p ");
    back->GetComponent<Canvas>()->SetEnabled(true);
    plain->SetActive(false);
    EXPECT_EQ(order(), "f f2 b n p ");

    // A copy brings its canvas along; a destroyed one is gone at once.
    RegisterUiComponents();
    GameObject* copy = Instantiate(*pop);
    copy->SetName("Copy");
    copy->GetChild(0)->SetName("c");
    EXPECT_EQ(order(), "f f2 b n p c ");
    scene.DestroyImmediate(pop);
    EXPECT_EQ(order(), "f f2 b n c ");
}
