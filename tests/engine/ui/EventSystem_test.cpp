/*
 * Checks how a screen point becomes a target and how that target's events are handed out. The
 * first tests ask only for the topmost hit, varying canvas order, hierarchy, visibility and
 * rotation. The later ones queue pointer or key input, which takes effect when a frame runs, and
 * compare the exact sequence that the handlers append to one shared log. That log must be cleared
 * between steps, or earlier events would show up in the next comparison.
 */
#include <gtest/gtest.h>

#include "UiTestKit.h"
#include "engine/ui/CanvasGroup.h"

using namespace eng;
using uitest::Probe;

namespace {
struct EventSystemTest : uitest::UiTest {};
}  // namespace

TEST_F(EventSystemTest, CanvasesOrderByLayerThenOrderThenHierarchy) {
    struct Case {
        int orderA;
        const char* layerA;
        int orderB;
        const char* layerB;
        const char* top;
    };
    // The layer is compared before the order: 1000 on Default still loses to -100 on pop. The
    // order decides only within one layer.
    const Case cases[] = {
        {5, "Default", 1, "Default", "imgA"},
        {1, "Default", 5, "Default", "imgB"},
        {3, "Default", 3, "Default", "imgB"},  // same order: the later one in the hierarchy
        {1000, "Default", -100, "pop", "imgB"},
        {0, "pop", 10, "Default", "imgA"},
    };
    for (const Case& c : cases) {
        GameObject* a = MakeCanvas("A", c.orderA, nullptr, c.layerA);
        GameObject* b = MakeCanvas("B", c.orderB, nullptr, c.layerB);
        MakeImage("imgA", a);
        MakeImage("imgB", b);
        EXPECT_EQ(TopAt(S({0, 0})), c.top) << c.orderA << c.layerA << " vs " << c.orderB << c.layerB;
        // Both canvases go before the next case, since a leftover one would still take part in its
        // hit test.
        scene.DestroyImmediate(a);
        scene.DestroyImmediate(b);
    }
}

TEST_F(EventSystemTest, OverrideCanvasSortsAmongRootsAndSiblingsDrawLaterOnTop) {
    GameObject* root = MakeCanvas("Root", 0);
    GameObject* other = MakeCanvas("Other", 100);
    MakeImage("otherImg", other);
    // Root's order 0 lies below Other's 100, so the window can win only through its own 300.
    GameObject* window = MakeCanvas("Window", 300, root);
    Image* first = MakeImage("first", window);
    MakeImage("firstChild", &first->gameObject(), {50, 50});
    MakeImage("second", window, {100, 100});
    // The later sibling covers the earlier one and its children; outside it the child is on top.
    EXPECT_EQ(TopAt(S({0, 0})), "second");
    // At x = -60 the point is outside second, which reaches to -50, and outside firstChild, which
    // reaches to -25, so only first is left.
    EXPECT_EQ(TopAt(S({-60, 0})), "first");
    first->gameObject().SetAsLastSibling();
    EXPECT_EQ(TopAt(S({0, 0})), "firstChild");
    // Below the other root canvas's order, the window canvas loses to it.
    window->GetComponent<Canvas>()->sortingOrder = 50;
    EXPECT_EQ(TopAt(S({0, 0})), "otherImg");
}

TEST_F(EventSystemTest, HitsNeedAnActiveHittableTargetInsideTheRotatedRect) {
    GameObject* canvas = MakeCanvas("C", 0);
    MakeImage("below", canvas, {700, 700});
    Image* top = MakeImage("top", canvas, {200, 200});
    EXPECT_EQ(TopAt(S({0, 0})), "top");

    top->SetAlpha(0);  // invisible masks still catch touches
    EXPECT_EQ(TopAt(S({0, 0})), "top");
    top->raycastTarget = false;
    EXPECT_EQ(TopAt(S({0, 0})), "below");
    top->raycastTarget = true;

    // Within a group it is blocksRaycasts that takes the image out of the hit test; an alpha of 0
    // does not.
    auto* group = top->gameObject().AddComponent<CanvasGroup>();
    group->blocksRaycasts = false;
    EXPECT_EQ(TopAt(S({0, 0})), "below");
    group->blocksRaycasts = true;
    group->alpha = 0;
    EXPECT_EQ(TopAt(S({0, 0})), "top");

    top->gameObject().SetActive(false);
    EXPECT_EQ(TopAt(S({0, 0})), "below");
    top->gameObject().SetActive(true);
    top->SetEnabled(false);
    EXPECT_EQ(TopAt(S({0, 0})), "below");
    top->SetEnabled(true);

    // Rotated by 45 degrees: a corner of the unrotated square is now outside.
    top->transform().SetLocalRotation(45);
    // The square's half side is 100. Turned by 45 degrees, its corners lie about 141 out along the
    // axes, so (0, 130) is inside, while (90, 90) is about 127 out along a diagonal where the edge
    // is now at 100.
    EXPECT_EQ(TopAt(S({90, 90})), "below");
    EXPECT_EQ(TopAt(S({0, 130})), "top");

    canvas->GetComponent<GraphicRaycaster>()->SetEnabled(false);
    EXPECT_EQ(TopAt(S({0, 0})), "");
}

TEST_F(EventSystemTest, EventsBubbleToTheNearestHandler) {
    GameObject* canvas = MakeCanvas("C", 0);
    GameObject* outer = scene.CreateGameObject("outer", canvas);
    GameObject* inner = scene.CreateGameObject("inner", outer);
    // The image that is hit has no handler, so the search climbs past inner, which has none yet
    // either, and ends at outer.
    outer->AddComponent<Probe>(&log);
    Image* img = MakeImage("img", inner);
    Click(S({0, 0}));
    EXPECT_EQ(log, (std::vector<std::string>{"outer:Enter", "outer:Down", "outer:Up", "outer:Click"}));

    log.clear();
    inner->AddComponent<Probe>(&log);
    Click(S({0, 0}));
    // Still hovering the same object: no new enter.
    EXPECT_EQ(log, (std::vector<std::string>{"inner:Down", "inner:Up", "inner:Click"}));

    // A press on a blocked target goes nowhere, not to whatever lies behind.
    log.clear();
    img->gameObject().AddComponent<CanvasGroup>()->blocksRaycasts = false;
    Click(S({0, 0}));
    // With the image out of the hit test nothing is under the pointer, so hovering ends from the
    // inside out. Inner logs an exit without an enter because its probe was added while the
    // pointer was already there.
    EXPECT_EQ(log, (std::vector<std::string>{"inner:Exit", "outer:Exit"}));
}

TEST_F(EventSystemTest, MovingPastTheThresholdTurnsAClickIntoADrag) {
    GameObject* canvas = MakeCanvas("C", 0);
    GameObject* list = scene.CreateGameObject("list", canvas);
    list->AddComponent<Probe>(&log);  // takes drags (like a scroll view)
    Image* item = MakeImage("item", list);
    item->gameObject().AddComponent<Probe>(&log);
    const Vec2 p = S({0, 0});
    const float threshold = static_cast<float>(events.pixelDragThreshold);

    struct Case {
        float move;
        std::vector<std::string> expected;
    };
    const Case cases[] = {
        {threshold - 2, {"item:Down", "item:Up", "item:Click"}},
        {threshold + 12,
         {"item:Down", "item:BeginDrag", "item:Drag", "item:Up", "item:EndDrag"}},
    };
    for (const Case& c : cases) {
        log.clear();
        // Press, move and release all fall into one frame, yet each must be handled in turn: in
        // the second case the drag begins, moves and ends within that frame.
        Input::QueuePointerDown(-1, p);
        Input::QueuePointerMove(-1, {p.x, p.y + c.move});
        Input::QueuePointerUp(-1, {p.x, p.y + c.move});
        Frame();
        // Hover events depend on where the pointer was before the case, so they are left out of
        // the comparison.
        std::erase_if(log, [](const std::string& s) { return s.find("Enter") != s.npos || s.find("Exit") != s.npos; });
        EXPECT_EQ(log, c.expected) << "move " << c.move;
    }

    // The item itself takes the drag now that it has a drag handler; a drag handled elsewhere
    // (the list) ends the item's press without a click.
    scene.DestroyImmediate(item->gameObject().GetComponent<Probe>());
    // Handles press, release and click but no drag interface, so a drag that starts here goes up
    // to the list. It writes to the same log as the list's probe, which makes the order between
    // the two objects visible; the vector is borrowed and must outlive the component.
    struct PressOnly : Component, IPointerDownHandler, IPointerUpHandler, IPointerClickHandler {
        std::vector<std::string>* out;
        explicit PressOnly(std::vector<std::string>* o) : out(o) {}
        void OnPointerDown(PointerEventData&) override { out->push_back("btn:Down"); }
        void OnPointerUp(PointerEventData&) override { out->push_back("btn:Up"); }
        void OnPointerClick(PointerEventData&) override { out->push_back("btn:Click"); }
    };
    item->gameObject().AddComponent<PressOnly>(&log);
    log.clear();
    Input::QueuePointerDown(-1, p);
    Input::QueuePointerMove(-1, {p.x, p.y + threshold + 12});
    Frame();
    Input::QueuePointerMove(-1, {p.x, p.y + threshold + 20});
    Frame();
    // Coming back to the press point does not revive the click: btn:Up was already sent when the
    // list took the drag, so this release adds only list:EndDrag.
    Input::QueuePointerUp(-1, {p.x, p.y});
    Frame();
    std::erase_if(log, [](const std::string& s) { return s.find("Enter") != s.npos || s.find("Exit") != s.npos; });
    EXPECT_EQ(log, (std::vector<std::string>{"btn:Down", "list:BeginDrag", "btn:Up", "list:Drag", "list:Drag",
                                             "list:EndDrag"}));
}

TEST_F(EventSystemTest, AFingerEntersAndLeavesAndReleaseElsewhereIsNoClick) {
    GameObject* canvas = MakeCanvas("C", 0);
    MakeImage("a", canvas, {100, 100}, {-200, 0})->gameObject().AddComponent<Probe>(&log);
    MakeImage("b", canvas, {100, 100}, {200, 0})->gameObject().AddComponent<Probe>(&log);
    // Enter and exit follow the finger from a to b, while the drag and the release stay with a,
    // where the press began.
    Input::QueuePointerDown(0, S({-200, 0}));  // a finger: enter on press, exit on release
    Input::QueuePointerMove(0, S({200, 0}));
    Input::QueuePointerUp(0, S({200, 0}));
    Frame();
    EXPECT_EQ(log, (std::vector<std::string>{"a:Enter", "a:Down", "a:Exit", "b:Enter", "a:BeginDrag", "a:Drag", "a:Up",
                                             "a:EndDrag", "b:Exit"}));
}

TEST_F(EventSystemTest, KeysHoldForTheFrameAfterTheirEvents) {
    Input::QueueKey(Key::Escape, true);
    Input::QueueKey(Key::Escape, false);
    Input::QueueKey(Key::D, true);
    Frame();
    // Escape went down and up within one frame, so both edges are reported although the key is no
    // longer held. For D the edge lasts one frame and the held state stays on.
    EXPECT_TRUE(Input::GetKeyDown(Key::Escape));
    EXPECT_TRUE(Input::GetKeyUp(Key::Escape));
    EXPECT_FALSE(Input::GetKey(Key::Escape));
    EXPECT_TRUE(Input::GetKey(Key::D));
    Frame();
    EXPECT_FALSE(Input::GetKeyDown(Key::Escape));
    EXPECT_FALSE(Input::GetKeyDown(Key::D));
    EXPECT_TRUE(Input::GetKey(Key::D));
}

TEST_F(EventSystemTest, RaycastThisFrameAnswersOncePerFrameUntilAHitGoes) {
    GameObject* canvas = MakeCanvas("C", 0);
    MakeImage("under", canvas);
    auto top = [&] {
        const auto hits = events.RaycastThisFrame(S({0, 0}));
        return hits.empty() ? std::string() : hits.front().gameObject->GetName();
    };
    EXPECT_EQ(top(), "under");
    Image* over = MakeImage("over", canvas);
    EXPECT_EQ(top(), "under") << "the same frame keeps its answer";
    EXPECT_EQ(TopAt(S({0, 0})), "over") << "RaycastAll always looks afresh";
    // A new frame drops the kept answer, so the image added above is found now.
    Frame();
    EXPECT_EQ(top(), "over");
    // A hit that has gone is never handed out: the point is cast again.
    scene.DestroyImmediate(&over->gameObject());
    // No frame has run since over was the answer, so it is the destroyed hit itself that forces
    // the new cast.
    EXPECT_EQ(top(), "under");
}
