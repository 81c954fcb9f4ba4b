/*
 * Checks the order in which component hooks run, when objects really go away, and how the scene
 * tree and transforms behave. Probe components append their tag and hook name to the shared list
 * g_events, and the lifecycle tests compare that list after running frames or changing objects.
 * Some tests define small components that add or destroy objects from inside their own hooks. The
 * tree and transform tests mostly run no frames and query the objects directly. The last test
 * counts which components stay in the scene's update list.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"

using namespace eng;

namespace {
// Shared by the probes of this program and alive longer than a runtime. Probes may still write to
// it while a runtime is torn down, so SetUp clears it before each LifecycleTest.
std::vector<std::string> g_events;

// Records each hook as tag.Hook, for example a.Awake, so one list shows the order across several
// components.
struct Probe : Component {
    std::string tag;
    explicit Probe(std::string t = "p") : tag(std::move(t)) {}
    void Awake() override { g_events.push_back(tag + ".Awake"); }
    void OnEnable() override { g_events.push_back(tag + ".OnEnable"); }
    void Start() override { g_events.push_back(tag + ".Start"); }
    void Update() override { g_events.push_back(tag + ".Update"); }
    void LateUpdate() override { g_events.push_back(tag + ".LateUpdate"); }
    void OnDisable() override { g_events.push_back(tag + ".OnDisable"); }
    void OnDestroy() override { g_events.push_back(tag + ".OnDestroy"); }
};

struct LifecycleTest : ::testing::Test {
    Runtime runtime;
    // Bound to the runtime above, so it must stay declared after it: members are initialised in
    // the order of declaration.
    Scene& scene = runtime.GetScene();
    void SetUp() override { g_events.clear(); }
    void Frame() { runtime.Frame(1.f / 70.f); }
};
}  // namespace

TEST_F(LifecycleTest, HooksRunInOrderOverAComponentsLife) {
    GameObject* go = scene.CreateGameObject("a");
    go->AddComponent<Probe>("a");
    // Awake and OnEnable run inside AddComponent, before a frame has passed. Start waits for the
    // first frame.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable"}));
    Frame();
    Frame();
    go->SetActive(false);
    go->SetActive(true);
    scene.DestroyImmediate(go);
    // Start appears in the first frame and not in the second. Switching the object off and on adds
    // OnDisable and OnEnable but no second Awake, and destroying an active object disables it
    // first.
    EXPECT_EQ(g_events, (std::vector<std::string>{"a.Awake", "a.OnEnable", "a.Start", "a.Update", "a.LateUpdate",
                                                  "a.Update", "a.LateUpdate", "a.OnDisable", "a.OnEnable",
                                                  "a.OnDisable", "a.OnDestroy"}));
}

TEST_F(LifecycleTest, InactiveObjectWakesOnFirstActivationOnly) {
    GameObject* parent = scene.CreateGameObject("parent");
    // Switched off before the child exists, so the probe is added under an inactive parent and its
    // Awake is held back.
    parent->SetActive(false);
    GameObject* child = scene.CreateGameObject("child", parent);
    child->AddComponent<Probe>("c");
    Frame();
    EXPECT_TRUE(g_events.empty());
    // The child's own flag stays true. It is inactive through its parent alone.
    EXPECT_TRUE(child->activeSelf());
    EXPECT_FALSE(child->activeInHierarchy());
    parent->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"c.Awake", "c.OnEnable"}));
    parent->SetActive(false);
    parent->SetActive(true);
    // The second activation repeats OnEnable but not Awake.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "c.Awake"), 1);
}

TEST_F(LifecycleTest, ComponentAddedDuringUpdateStartsNextFrame) {
    struct Spawner : Component {
        bool done = false;
        void Update() override {
            // Without this flag the spawner would add another probe in the second frame and spoil
            // the list expected there.
            if (done) return;
            done = true;
            gameObject().AddComponent<Probe>("late");
        }
    };
    GameObject* go = scene.CreateGameObject("s");
    go->AddComponent<Spawner>();
    Frame();  // Spawner starts and adds the probe during Update; no LateUpdate before its Start
    EXPECT_EQ(g_events, (std::vector<std::string>{"late.Awake", "late.OnEnable"}));
    g_events.clear();
    Frame();
    EXPECT_EQ(g_events, (std::vector<std::string>{"late.Start", "late.Update", "late.LateUpdate"}));
}

TEST_F(LifecycleTest, DestroyWaitsForTheEndOfTheFrameAndImmediateDoesNot) {
    GameObject* root = scene.CreateGameObject("root");
    GameObject* later = scene.CreateGameObject("later", root);
    GameObject* now = scene.CreateGameObject("now", root);
    later->AddComponent<Probe>("later");
    now->AddComponent<Probe>("now");
    // Handles turn empty when their object goes, so they can be tested after the raw pointers have
    // become invalid.
    Handle<GameObject> laterHandle(later), nowHandle(now);

    scene.Destroy(later);
    scene.Destroy(later);  // a second call changes nothing
    EXPECT_TRUE(laterHandle);
    EXPECT_EQ(root->Find("later"), later);  // still there and findable until the frame ends
    EXPECT_TRUE(later->IsDestroying());

    // Removed at once, so both the handle and the lookup by name are empty before a frame has run.
    scene.DestroyImmediate(now);
    EXPECT_FALSE(nowHandle);
    EXPECT_EQ(root->Find("now"), nullptr);

    // Drops the Awake and OnEnable events and those of the object just destroyed, which leaves
    // what the frame does to the queued one.
    g_events.clear();
    Frame();
    EXPECT_FALSE(laterHandle);
    EXPECT_EQ(root->ChildCount(), 0u);
    // The queued object still got its frame: Start/Update ran before it went.
    EXPECT_EQ(g_events, (std::vector<std::string>{"later.Start", "later.Update", "later.LateUpdate",
                                                  "later.OnDisable", "later.OnDestroy"}));
}

TEST_F(LifecycleTest, DestroyingAParentTakesTheSubtreeAndStaleHandlesStayEmpty) {
    GameObject* parent = scene.CreateGameObject("parent");
    GameObject* child = scene.CreateGameObject("child", parent);
    Probe* probe = child->AddComponent<Probe>("c");
    Handle<GameObject> childHandle(child);
    Handle<Probe> probeHandle(probe);
    // Only the parent is named, but the child and its component go with it.
    scene.DestroyImmediate(parent);
    EXPECT_FALSE(childHandle);
    EXPECT_FALSE(probeHandle);
    // A new object may reuse the slot; the old handle must not see it.
    GameObject* fresh = scene.CreateGameObject("fresh");
    EXPECT_FALSE(childHandle);
    // Checked again after a new object exists, because a handle that compared just the slot could
    // now find the wrong one.
    EXPECT_EQ(childHandle.Get(), nullptr);
    EXPECT_TRUE(Handle<GameObject>(fresh));
}

TEST_F(LifecycleTest, DestroyInsideCallbacksIsSafe) {
    struct KillsOther : Component {
        Handle<GameObject> other;
        void Update() override {
            // The handle is asked in each Update. In the second frame b is gone, Get gives null
            // and nothing is destroyed twice.
            if (GameObject* o = other.Get()) gameObject().scene().DestroyImmediate(o);
        }
    };
    struct KillsSelf : Component {
        // The component removes the object it lives on while its own Start is still running, so
        // the scene must cope with losing it in the middle of the frame.
        void Start() override { gameObject().scene().DestroyImmediate(&gameObject()); }
    };
    GameObject* a = scene.CreateGameObject("a");
    GameObject* b = scene.CreateGameObject("b");
    b->AddComponent<Probe>("b");
    a->AddComponent<KillsOther>()->other = b;
    scene.CreateGameObject("c")->AddComponent<KillsSelf>();
    g_events.clear();
    Frame();
    Frame();
    // Of the three objects a remains: b was destroyed by a, and c by itself. The second frame
    // shows that the scene still runs after both.
    EXPECT_EQ(scene.RootObjects().size(), 1u);
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "b.OnDestroy"), 1);
}

TEST_F(LifecycleTest, DisabledComponentSkipsStartUntilEnabled) {
    GameObject* go = scene.CreateGameObject("a");
    Probe* p = go->AddComponent<Probe>("a");
    // Disabled after Awake and OnEnable but before the first frame, so Start is still due.
    p->SetEnabled(false);
    Frame();
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a.Start"), 0);
    p->SetEnabled(true);
    Frame();
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a.Start"), 1);
    // One update from two frames: the frame spent disabled gave neither Start nor Update.
    EXPECT_EQ(std::count(g_events.begin(), g_events.end(), "a.Update"), 1);
}

TEST(SceneTree, FindsByPathAndKeepsSiblingOrder) {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    GameObject* root = scene.CreateGameObject("tra_animation");
    GameObject* btn = scene.CreateGameObject("btn_alive", root);
    GameObject* freeNode = scene.CreateGameObject("Free", btn);
    freeNode->SetActive(false);
    GameObject* other = scene.CreateGameObject("other", root);
    // A path searched from an object starts at its children, while a path searched from the scene
    // starts with the name of the root. FindDeep below takes a bare name and looks further down
    // than the direct children.
    EXPECT_EQ(root->Find("btn_alive/Free"), freeNode);  // inactive nodes are found too
    EXPECT_EQ(scene.Find("tra_animation/btn_alive/Free"), freeNode);
    EXPECT_EQ(root->Find("btn_alive/Missing"), nullptr);
    EXPECT_EQ(root->FindDeep("Free"), freeNode);
    other->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), other);
    // btn was at index 0 until other moved in front of it.
    EXPECT_EQ(btn->GetSiblingIndex(), 1);
    btn->SetAsFirstSibling();
    EXPECT_EQ(root->GetChild(0), btn);
    // Reparenting under one's own descendant is refused.
    root->SetParent(freeNode);
    EXPECT_EQ(root->GetParent(), nullptr);
}

TEST(SceneTree, ComponentsInChildrenIncludeInactiveOnlyWhenAsked) {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    GameObject* root = scene.CreateGameObject("root");
    GameObject* hidden = scene.CreateGameObject("hidden", root);
    hidden->SetActive(false);
    hidden->AddComponent<Probe>("h");
    scene.CreateGameObject("shown", root)->AddComponent<Probe>("s");
    EXPECT_EQ(root->GetComponentsInChildren<Probe>().size(), 1u);
    EXPECT_EQ(root->GetComponentsInChildren<Probe>(true).size(), 2u);
    // The hidden probe was added first, yet the search gives s, so it passes over inactive
    // objects.
    EXPECT_EQ(scene.FindObjectOfType<Probe>()->tag, "s");
}

TEST(TransformSpace, WorldAndLocalAgreeThroughRotatedScaledParents) {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    GameObject* parent = scene.CreateGameObject("parent");
    parent->transform().SetLocalPosition({100, 50, 0});
    parent->transform().SetLocalRotation(90);
    parent->transform().SetLocalScale({2, 2, 1});
    GameObject* child = scene.CreateGameObject("child", parent);
    child->transform().SetLocalPosition({10, 0, 0});
    // The local point (10, 0) is scaled to (20, 0), turned by 90 degrees to (0, 20) and moved by
    // (100, 50), which gives (100, 70).
    const Vec3 world = child->transform().position();
    EXPECT_NEAR(world.x, 100, 1e-3);
    EXPECT_NEAR(world.y, 70, 1e-3);  // 10 units along the rotated x axis, scaled by 2
    // Takes a world position and has to undo the parent's offset, rotation and scale to find the
    // local one.
    child->transform().SetPosition({0, 0, 0});
    EXPECT_NEAR(child->transform().position().x, 0, 1e-3);
    EXPECT_NEAR(child->transform().position().y, 0, 1e-3);
    // Moving keeps the world pose when asked.
    child->SetParent(nullptr, true);
    EXPECT_NEAR(child->transform().localPosition().x, 0, 1e-3);
    EXPECT_NEAR(child->transform().lossyScale().x, 2, 1e-3);
}

TEST(TransformSpace, AnchoredChildFollowsItsParentsRect) {
    Runtime runtime;
    Scene& scene = runtime.GetScene();
    GameObject* parent = scene.CreateGameObject("canvas");
    parent->transform().SetSizeDelta({750, 1334});
    GameObject* top = scene.CreateGameObject("top", parent);
    // Both anchors sit at the middle of the parent's top edge. Measured from the centre, that edge
    // is at 1334 / 2 = 667, so an offset of -100 puts the child at 567.
    top->transform().SetAnchorMin({0.5f, 1});
    top->transform().SetAnchorMax({0.5f, 1});
    top->transform().SetAnchoredPosition({0, -100});
    EXPECT_FLOAT_EQ(top->transform().localPosition().y, 667 - 100);
    // Resizing the parent alone moves the child: the top edge is now at 500 and the child at 400.
    parent->transform().SetSizeDelta({750, 1000});
    EXPECT_FLOAT_EQ(top->transform().localPosition().y, 500 - 100);
    GameObject* fill = scene.CreateGameObject("fill", parent);
    // The insets are left, bottom, right and top. The width is 750 - 10 - 30 = 710 and the height
    // 1000 - 20 - 40 = 940.
    fill->transform().StretchToParent(10, 20, 30, 40);
    const Rect r = fill->transform().rect();
    EXPECT_FLOAT_EQ(r.width, 750 - 40);
    EXPECT_FLOAT_EQ(r.height, 1000 - 60);
    // The stretched rectangle's centre sits between the insets.
    EXPECT_FLOAT_EQ(fill->transform().localPosition().x, (10 - 30) / 2.f);
    EXPECT_FLOAT_EQ(fill->transform().localPosition().y, (20 - 40) / 2.f);
}

TEST_F(LifecycleTest, ComponentsWithoutPerFrameWorkLeaveTheUpdateList) {
    // Overrides no hook, so the scene has no per-frame work to do for it.
    struct Idle : Component {};
    struct Busy : Component {
        int updates = 0;
        void Update() override { ++updates; }
    };
    Busy* busy = scene.CreateGameObject("busy")->AddComponent<Busy>();
    Idle* idle = scene.CreateGameObject("idle")->AddComponent<Idle>();
    // Both are listed at first, because a component counts as updatable until a frame has called
    // it.
    EXPECT_EQ(scene.UpdatableCount(), 2u);
    Frame();
    EXPECT_EQ(scene.UpdatableCount(), 1u);  // the idle one was called once and dropped
    // Enabling a component again must not bring it back into the list once it has been dropped.
    idle->SetEnabled(false);
    idle->SetEnabled(true);
    Frame();
    EXPECT_EQ(scene.UpdatableCount(), 1u);
    // The busy component was updated in both frames, so dropping its neighbour did not make it
    // miss one.
    EXPECT_EQ(busy->updates, 2);
}
