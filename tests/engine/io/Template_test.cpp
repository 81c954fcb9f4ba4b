/*
 * Checks that instances of prefab templates and copies of live object subtrees are built, wired
 * and woken correctly. Template tests write JSON under a temporary resource root, load it through
 * Resources and instantiate it below a canvas; the copy tests build a prototype in the scene and
 * instantiate that instead. Probe components append each lifecycle call to one global event list,
 * which both fixtures clear in SetUp, so a test can compare the exact order of calls. Log output
 * is captured too, because a failure is expected to give a null result or a skipped component plus
 * exactly one line for each problem.
 */
#include "engine/io/Template.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Scene.h"
#include "engine/io/ComponentRegistry.h"
#include "engine/io/ResourceTestRoot.h"

namespace {
using eng::GameObject;
using eng::Instantiate;
using eng::Resources;
using eng::Template;
using eng::Vec2;
using eng::Vec3;

// Shared by every probe in the process, so a test that builds objects first and then checks a
// later phase must clear it in between.
std::vector<std::string> g_events;

// Records its settings and its life; copyable, so live subtrees can be instantiated with it.
struct TestProbe : eng::Component {
    // Prefix of each event this probe logs, which tells the probes of one tree apart.
    std::string label;
    int speed = 0;
    float ratio = 0;
    std::string seenTemplate, seenNode;
    GameObject* target = nullptr;
    // Child count and parent as they stand at the moment of Awake; they show whether the tree was
    // already complete and attached by then.
    size_t childrenAtAwake = 0;
    GameObject* parentAtAwake = nullptr;

    void Load(const nlohmann::json& props, eng::TemplateContext& context) override {
        // A missing key falls back to the default given here, so a template entry may name just
        // the settings it needs.
        label = props.value("label", "");
        speed = props.value("speed", 0);
        ratio = props.value("ratio", 0.f);
        seenTemplate = context.ResourcePath();
        seenNode = context.NodePath();
        g_events.push_back(label + ".Load");
        // The target may be a node that is not loaded yet: the panel's root probe points at
        // tra_content/btn_ok, which comes later in the tree. The lookup is therefore put off until
        // the build is done. The lambda holds its own copy of the path, since the local string is
        // gone by the time it runs.
        if (props.contains("target")) {
            const std::string path = props["target"];
            GameObject* root = context.Root();
            context.AfterBuild([this, root, path] {
                // The path is relative to the root and leaves out the root's own name.
                target = root->Find(path);
                g_events.push_back(label + ".AfterBuild");
            });
        }
    }
    void Awake() override {
        g_events.push_back(label + ".Awake");
        childrenAtAwake = gameObject().ChildCount();
        parentAtAwake = gameObject().GetParent();
    }
    void OnEnable() override { g_events.push_back(label + ".OnEnable"); }
};

// Throws from Load whenever "required" is absent, because at() raises an exception for a missing
// key where value() would return a default.
struct ThrowingLoad : eng::Component {
    void Load(const nlohmann::json& props, eng::TemplateContext&) override { (void)props.at("required").get<int>(); }
};
// The unique_ptr member removes the copy constructor, so this type can be registered and created
// but not copied from a live object.
struct NoCopy : eng::Component {
    std::unique_ptr<int> value;
};
// Left out of the registration below on purpose: a live copy meets a component type the registry
// does not know.
struct Unlisted : eng::Component {};

// Initialised before main runs, so the type names are known to the registry before the first test
// loads a template.
const bool kRegistered = [] {
    eng::ComponentRegistry::Register<TestProbe>("TemplateTestProbe");
    eng::ComponentRegistry::Register<ThrowingLoad>("TemplateTestThrowingLoad");
    eng::ComponentRegistry::Register<NoCopy>("TemplateTestNoCopy");
    return true;
}();

// Six nodes, five of them with a probe. It covers a stretched rect, a rect given by anchors, an
// inactive branch with a child, and a node without a rect whose pos and scale carry a third value.
// The "//" member is accepted as a remark, although other unknown members make a template fail.
const char* const kPanel = R"({
  "name": "Panel_Test", "tag": "Window", "layer": 5,
  "rect": {"pivot": [0, 1], "stretch": [10, 20, 30, 40]},
  "components": [{"type": "TemplateTestProbe", "label": "root", "speed": 3, "ratio": 0.5,
                  "target": "tra_content/btn_ok"}],
  "children": [
    {"name": "tra_content",
     "rect": {"anchorMin": [0, 0], "anchorMax": [1, 0.5], "size": [-20, 10], "pos": [5, -6.5],
              "rotation": 90, "scale": [2, 3]},
     "components": [{"type": "TemplateTestProbe", "label": "content"}],
     "children": [
       {"name": "btn_ok", "components": [{"type": "TemplateTestProbe", "label": "ok"}]},
       {"name": "img_hidden", "active": false,
        "components": [{"type": "TemplateTestProbe", "label": "hidden"}],
        "children": [{"name": "deep", "components": [{"type": "TemplateTestProbe", "label": "deep"}]}]}]},
    {"name": "world_thing", "//": "not an interface element", "pos": [100, 200.5, -3], "scale": [1, 1, 4]}
  ]})";

class TemplateTest : public restest::ResourceRootTest {
protected:
    void SetUp() override {
        // Must come first: it creates the root folder that Write puts the panel file into, and it
        // installs the log sink.
        restest::ResourceRootTest::SetUp();
        g_events.clear();
        Write("UIPrefabs/Panel_Test.json", kPanel);
        canvas = scene.CreateGameObject("Canvas");
        // The rect checks work from this size: 750 wide and 1334 high.
        canvas->transform().SetSizeDelta({750, 1334});
    }
    std::shared_ptr<Template> LoadPanel() {
        auto tmpl = Resources::Load<Template>("UIPrefabs/Panel_Test");
        // An EXPECT, since the ASSERT macros return void and cannot be used in a function with a
        // result. Callers assert on the pointer themselves before using it.
        EXPECT_NE(tmpl, nullptr) << Lines();
        return tmpl;
    }

    // Declared before the scene reference, which is initialised from it.
    eng::Runtime runtime;
    eng::Scene& scene = runtime.GetScene();
    GameObject* canvas = nullptr;
};

TEST_F(TemplateTest, InstanceHasTheTreeNamesRectsAndSettings) {
    auto tmpl = LoadPanel();
    ASSERT_NE(tmpl, nullptr);
    EXPECT_EQ(tmpl->RootName(), "Panel_Test");
    // The count takes in the root and the inactive nodes: Panel_Test, tra_content, btn_ok,
    // img_hidden, deep and world_thing.
    EXPECT_EQ(tmpl->NodeCount(), 6u);
    EXPECT_EQ(tmpl->ResourcePath(), "UIPrefabs/Panel_Test");

    GameObject* panel = Instantiate(*tmpl, canvas);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetParent(), canvas);
    // The scene lookup starts at a top-level object's name, the object lookup below the object
    // itself. Both go through the inactive img_hidden.
    EXPECT_EQ(scene.Find("Canvas/Panel_Test/tra_content/img_hidden/deep"), panel->Find("tra_content/img_hidden/deep"));
    ASSERT_EQ(panel->ChildCount(), 2u);
    EXPECT_EQ(panel->GetChild(0)->GetName(), "tra_content");
    EXPECT_EQ(panel->GetChild(1)->GetName(), "world_thing");
    EXPECT_EQ(panel->tag(), "Window");
    EXPECT_EQ(panel->layer(), 5);

    // Stretched: the canvas minus the insets, whatever the pivot.
    eng::Transform& pt = panel->transform();
    EXPECT_EQ(pt.anchorMin(), (Vec2{0, 0}));
    EXPECT_EQ(pt.anchorMax(), (Vec2{1, 1}));
    // The insets 10, 20, 30, 40 are left, bottom, right and top: 10 + 30 come off the width and 20
    // + 40 off the height. With the pivot at the top left corner, the anchored position is 10 to
    // the right and 40 down.
    EXPECT_FLOAT_EQ(pt.rect().width, 750 - 40);
    EXPECT_FLOAT_EQ(pt.rect().height, 1334 - 60);
    EXPECT_EQ(pt.anchoredPosition(), (Vec2{10, -40}));

    eng::Transform& ct = panel->Find("tra_content")->transform();
    EXPECT_EQ(ct.anchorMax(), (Vec2{1, 0.5f}));
    EXPECT_EQ(ct.sizeDelta(), (Vec2{-20, 10}));
    EXPECT_EQ(ct.anchoredPosition(), (Vec2{5, -6.5f}));
    // Anchor span times parent size, plus the size delta: 710 * 1 - 20 = 690 wide and 1274 * 0.5 +
    // 10 = 647 high.
    EXPECT_FLOAT_EQ(ct.rect().width, 710 - 20);
    EXPECT_FLOAT_EQ(ct.rect().height, 1274 * 0.5f + 10);
    EXPECT_FLOAT_EQ(ct.localRotation(), 90);
    // A scale of two numbers leaves z at 1.
    EXPECT_EQ(ct.localScale(), (Vec3{2, 3, 1}));

    eng::Transform& wt = panel->Find("world_thing")->transform();
    EXPECT_EQ(wt.anchoredPosition(), (Vec2{100, 200.5f}));
    EXPECT_FLOAT_EQ(wt.localPosition().z, -3);
    EXPECT_EQ(wt.localScale(), (Vec3{1, 1, 4}));

    auto* probe = panel->GetComponent<TestProbe>();
    ASSERT_NE(probe, nullptr);
    EXPECT_EQ(probe->speed, 3);
    EXPECT_FLOAT_EQ(probe->ratio, 0.5f);
    EXPECT_EQ(probe->seenTemplate, "UIPrefabs/Panel_Test");
    EXPECT_EQ(probe->target, panel->Find("tra_content/btn_ok"));
    // A node path starts with the root's name, unlike the paths given to Find.
    EXPECT_EQ(panel->Find("tra_content/img_hidden/deep")->GetComponent<TestProbe>()->seenNode,
              "Panel_Test/tra_content/img_hidden/deep");

    // A second instance is a tree of its own.
    GameObject* again = Instantiate(*tmpl, canvas);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, panel);
    // The deferred lookup ran against the new root, so the second probe does not point into the
    // first instance.
    EXPECT_EQ(again->GetComponent<TestProbe>()->target, again->Find("tra_content/btn_ok"));
    EXPECT_EQ(canvas->ChildCount(), 2u);
    EXPECT_TRUE(lines.empty()) << Lines();
}

TEST_F(TemplateTest, ComponentsWakeParentFirstOnlyAfterTheWholeTreeIsLoaded) {
    auto tmpl = LoadPanel();
    ASSERT_NE(tmpl, nullptr);
    GameObject* panel = Instantiate(*tmpl, canvas);
    ASSERT_NE(panel, nullptr);
    // Loads run over the whole tree, parent before child and inactive nodes included. The deferred
    // step follows the last load, so target is set before the first Awake. After that each active
    // node gets Awake and OnEnable before its children do; hidden and deep get neither.
    EXPECT_EQ(g_events, (std::vector<std::string>{"root.Load", "content.Load", "ok.Load", "hidden.Load", "deep.Load",
                                                  "root.AfterBuild", "root.Awake", "root.OnEnable", "content.Awake",
                                                  "content.OnEnable", "ok.Awake", "ok.OnEnable"}));
    // Woken in place: already under the canvas, with its children built.
    auto* probe = panel->GetComponent<TestProbe>();
    EXPECT_EQ(probe->parentAtAwake, canvas);
    EXPECT_EQ(probe->childrenAtAwake, 2u);

    GameObject* hidden = panel->Find("tra_content/img_hidden");
    EXPECT_FALSE(hidden->activeSelf());
    EXPECT_FALSE(hidden->GetComponent<TestProbe>()->HasAwoken());
    g_events.clear();
    // Activating the branch wakes deep as well, as only its parent's flag was holding it back.
    hidden->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"hidden.Awake", "hidden.OnEnable", "deep.Awake", "deep.OnEnable"}));
}

TEST_F(TemplateTest, InstanceUnderAnInactiveParentSleepsUntilItIsActivated) {
    auto tmpl = LoadPanel();
    ASSERT_NE(tmpl, nullptr);
    canvas->SetActive(false);
    GameObject* panel = Instantiate(*tmpl, canvas);
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(g_events.size(), 6u);  // the five loads and the after-build step
    // The panel's own flag stays on; it sleeps because of the canvas above it.
    EXPECT_TRUE(panel->activeSelf());
    g_events.clear();
    canvas->SetActive(true);
    EXPECT_EQ(g_events.front(), "root.Awake");
    // Awake and OnEnable for root, content and ok. The hidden branch is still switched off by its
    // own flag.
    EXPECT_EQ(g_events.size(), 6u);
}

TEST_F(TemplateTest, BadTemplateGivesNothingAndOneLineNamingTheFileAndTheProblem) {
    std::string deep = R"({"name": "n0"})";
    // Each pass wraps the previous text in one more parent, which ends in 201 nested nodes.
    for (int i = 0; i < 200; ++i) deep = R"({"name": "n", "children": [)" + deep + "]}";
    struct Case {
        const char* what;
        std::string json;  // empty: no file
        // A piece of text the single log line has to contain.
        const char* expect;
    };
    const Case cases[] = {
        {"missing file", "", "no file UIPrefabs/Bad.json"},
        {"invalid JSON", R"({"name": "Panel",)", "invalid JSON"},
        {"unknown component type",
         R"({"name": "Panel", "children": [{"name": "btn_ok", "components": [{"type": "Foo"}]}]})",
         "unknown component type 'Foo' at node 'Panel/btn_ok'"},
        {"root not an object", "[]", "is not an object"},
        {"node without a name", R"({"name": "Panel", "children": [{"active": true}]})", "'Panel/children[0]'"},
        {"name not a string", R"({"name": 3})", "\"name\""},
        {"children not an array", R"({"name": "Panel", "children": {"name": "x"}})", "\"children\""},
        {"child not an object", R"({"name": "Panel", "children": ["x"]})", "'Panel/children[0]' is not an object"},
        {"components not an array", R"({"name": "Panel", "components": {"type": "TemplateTestProbe"}})",
         "\"components\""},
        {"component without a type", R"({"name": "Panel", "components": [{"label": "x"}]})", "\"type\""},
        {"rect member of the wrong kind", R"({"name": "Panel", "rect": {"size": [1]}})", "\"size\""},
        {"number too large for a float", R"({"name": "Panel", "rect": {"size": [1e300, 1]}})", "\"size\""},
        {"unknown node member", R"({"name": "Panel", "chidren": []})", "\"chidren\""},
        {"unknown rect member", R"({"name": "Panel", "rect": {"sise": [1, 1]}})", "\"sise\""},
        {"stretch with pos", R"({"name": "Panel", "rect": {"stretch": [0, 0, 0, 0], "pos": [1, 1]}})", "\"stretch\""},
        {"layer out of range", R"({"name": "Panel", "layer": 32})", "\"layer\""},
        {"active not a flag", R"({"name": "Panel", "active": "yes"})", "\"active\""},
        {"position in two places", R"({"name": "Panel", "pos": [0, 0], "rect": {"pos": [1, 1]}})", "both"},
        {"nested too deep", deep, "deeper"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Clears away the previous case's file, so that the case with empty text really finds
        // none. Removing a file that does not exist is not an error.
        std::filesystem::remove(root / "UIPrefabs/Bad.json");
        if (!c.json.empty()) Write("UIPrefabs/Bad.json", c.json);
        lines.clear();
        // Every case loads the same resource name, so this also relies on a failed load not being
        // remembered for the next one.
        EXPECT_EQ(Resources::Load<Template>("UIPrefabs/Bad"), nullptr);
        ASSERT_EQ(lines.size(), 1u) << Lines();
        // The file itself, as the player can find it (a missing one by its resource name).
        const std::string named =
            c.json.empty() ? "template UIPrefabs/Bad: " : "template " + (root / "UIPrefabs/Bad.json").string() + ": ";
        EXPECT_NE(lines[0].find(named), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.expect), std::string::npos) << lines[0];
    }
    lines.clear();
    // The complaint has to be about the path climbing out of the root, not about a file that is
    // missing.
    EXPECT_EQ(Resources::Load<Template>("../UIPrefabs/Panel_Test"), nullptr);
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("leaves the resource root"), std::string::npos) << lines[0];
}

TEST_F(TemplateTest, AFailingComponentLoadIsReportedAndTheRestIsBuilt) {
    // The second argument stands in for a resource path and is the name the log line must show.
    // The throwing component has no "required" member, so its Load fails while the child node is
    // still to be built.
    auto tmpl = Template::FromJson(R"({"name": "Panel", "components": [{"type": "TemplateTestThrowingLoad"}],
        "children": [{"name": "after", "components": [{"type": "TemplateTestProbe", "label": "after"}]}]})",
                                   "Test/Throwing");
    ASSERT_NE(tmpl, nullptr);
    GameObject* panel = Instantiate(*tmpl);
    ASSERT_NE(panel, nullptr);
    // Without a parent argument the instance becomes a top-level object.
    EXPECT_EQ(panel->GetParent(), nullptr);
    EXPECT_NE(panel->Find("after")->GetComponent<TestProbe>(), nullptr);
    EXPECT_TRUE(panel->Find("after")->GetComponent<TestProbe>()->HasAwoken());
    ASSERT_EQ(lines.size(), 1u) << Lines();
    EXPECT_NE(lines[0].find("Test/Throwing"), std::string::npos);
    EXPECT_NE(lines[0].find("TemplateTestThrowingLoad"), std::string::npos);
}

TEST(InstantiateTemplate, WithoutASceneGivesNothingAndOneLine) {
    auto tmpl = Template::FromJson(R"({"name": "Lonely"})", "Test/Lonely");
    ASSERT_NE(tmpl, nullptr);
    // This test uses no fixture and creates no Runtime, which is what leaves it without an active
    // scene.
    ASSERT_EQ(eng::Scene::Active(), nullptr);
    std::vector<std::string> lines;
    eng::Log::SetSink([&](eng::LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
    EXPECT_EQ(Instantiate(*tmpl), nullptr);
    // The sink refers to the local vector, so it has to go before the function returns. The check
    // above is an EXPECT, which carries on after a failure and so still reaches this line.
    eng::Log::SetSink({});
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("Test/Lonely"), std::string::npos);
}

// --- copies of live subtrees ---------------------------------------------------------------------

class InstantiateLiveTest : public ::testing::Test {
protected:
    void SetUp() override {
        g_events.clear();
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel, std::string_view, std::string_view m) { lines.emplace_back(m); });
        holder = scene.CreateGameObject("holder");
        holder->transform().SetSizeDelta({200, 100});
    }
    // The sink writes to this fixture's lines, and members are destroyed in reverse order, lines
    // before runtime. Left in place, a message logged while the runtime shuts down would reach a
    // dead vector.
    void TearDown() override { eng::Log::SetSink({}); }

    TestProbe* Probe(GameObject* go, std::string label, int speed = 0) {
        auto* p = go->AddComponent<TestProbe>();
        p->label = std::move(label);
        p->speed = speed;
        return p;
    }

    eng::Runtime runtime;
    eng::Scene& scene = runtime.GetScene();
    GameObject* holder = nullptr;
    std::vector<std::string> lines;
};

TEST_F(InstantiateLiveTest, CopiesSettingsIntoIndependentObjects) {
    GameObject* proto = scene.CreateGameObject("Watermelon", holder);
    proto->SetTag("Fruit");
    proto->SetLayer(9);
    eng::Transform& t = proto->transform();
    t.SetAnchorMin({0, 0.5f});
    t.SetAnchorMax({1, 0.5f});
    t.SetPivot({0.25f, 0});
    t.SetSizeDelta({-10, 40});
    t.SetLocalPosition({0, 0, 2});
    // Set after the local position, so that (7, 8) is what stands for x and y while the depth of 2
    // comes from the call before.
    t.SetAnchoredPosition({7, 8});
    t.SetLocalRotation(30);
    t.SetLocalScale({2, 2, 1});
    Probe(proto, "p", 7);
    Probe(proto, "q", 1)->SetEnabled(false);
    // Two components that cannot be copied for different reasons: the first is registered but has
    // no copy constructor, the second is not registered at all. Each should cost one log line and
    // leave the rest of the copy intact.
    proto->AddComponent<NoCopy>();
    proto->AddComponent<Unlisted>();
    GameObject* face = scene.CreateGameObject("face", proto);
    face->SetActive(false);
    Probe(face, "face", 4);
    // Drops whatever was logged while the prototype was put together, leaving only the copy's
    // events.
    g_events.clear();

    GameObject* copy = Instantiate(*proto, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, proto);
    EXPECT_EQ(copy->GetParent(), holder);
    EXPECT_EQ(copy->GetName(), "Watermelon");
    EXPECT_EQ(copy->tag(), "Fruit");
    EXPECT_EQ(copy->layer(), 9);
    const eng::Transform& c = copy->transform();
    EXPECT_EQ(c.anchorMin(), t.anchorMin());
    EXPECT_EQ(c.anchorMax(), t.anchorMax());
    EXPECT_EQ(c.pivot(), t.pivot());
    EXPECT_EQ(c.sizeDelta(), t.sizeDelta());
    EXPECT_EQ(c.anchoredPosition(), (Vec2{7, 8}));
    EXPECT_EQ(c.localPosition(), t.localPosition());
    EXPECT_FLOAT_EQ(c.localRotation(), 30);
    EXPECT_EQ(c.localScale(), t.localScale());

    std::vector<TestProbe*> probes;
    copy->GetComponents(probes);
    // Stops here if a probe is missing, as the checks below index both. They come in the order
    // they were added: p, then q.
    ASSERT_EQ(probes.size(), 2u);
    EXPECT_EQ(copy->Components().size(), 2u);  // the uncopyable two stay behind
    EXPECT_EQ(probes[0]->speed, 7);
    EXPECT_TRUE(probes[0]->enabled());
    EXPECT_EQ(probes[1]->label, "q");
    EXPECT_FALSE(probes[1]->enabled());
    GameObject* faceCopy = copy->Find("face");
    ASSERT_NE(faceCopy, nullptr);
    EXPECT_NE(faceCopy, face);
    EXPECT_FALSE(faceCopy->activeSelf());
    EXPECT_EQ(faceCopy->GetComponent<TestProbe>()->speed, 4);

    // The copy woke as a whole, in tree order; the disabled probe wakes but is not enabled.
    EXPECT_EQ(g_events, (std::vector<std::string>{"p.Awake", "p.OnEnable", "q.Awake"}));
    // The inactive face already hangs below the copy when p wakes, and the copy already hangs
    // below holder.
    EXPECT_EQ(probes[0]->childrenAtAwake, 1u);
    EXPECT_EQ(probes[0]->parentAtAwake, holder);

    // One line for each skipped component, in the order they were added to the prototype.
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("TemplateTestNoCopy"), std::string::npos) << lines[0];
    EXPECT_NE(lines[1].find("Unlisted"), std::string::npos) << lines[1];

    // Changing the copy must not reach the prototype, and destroying the prototype must not take
    // the copy's children with it. Holder then keeps one child, the copy.
    probes[0]->speed = 99;
    EXPECT_EQ(proto->GetComponent<TestProbe>()->speed, 7);
    scene.DestroyImmediate(proto);
    EXPECT_EQ(copy->Find("face")->GetComponent<TestProbe>()->speed, 4);
    EXPECT_EQ(holder->ChildCount(), 1u);
}

TEST_F(InstantiateLiveTest, InactivePrototypeGivesInactiveCopiesThatWakeOnActivation) {
    GameObject* proto = scene.CreateGameObject("proto", holder);
    proto->SetActive(false);
    Probe(proto, "p");
    // The child's own flag stays on, so only the inactive prototype above it keeps it asleep.
    Probe(scene.CreateGameObject("child", proto), "c");

    GameObject* copy = Instantiate(*proto, holder);
    ASSERT_NE(copy, nullptr);
    EXPECT_FALSE(copy->activeSelf());
    // Neither building the prototype nor copying it may wake anything.
    EXPECT_TRUE(g_events.empty());
    copy->SetActive(true);
    EXPECT_EQ(g_events, (std::vector<std::string>{"p.Awake", "p.OnEnable", "c.Awake", "c.OnEnable"}));
    // Waking the copy leaves the prototype asleep, ready for further copies.
    EXPECT_FALSE(proto->GetComponent<TestProbe>()->HasAwoken());
}

TEST_F(InstantiateLiveTest, WorldPositionStaysKeepsTheWorldPlacementElseTheLocalOne) {
    GameObject* turned = scene.CreateGameObject("turned");
    turned->transform().SetLocalPosition({100, 50, 0});
    turned->transform().SetLocalRotation(90);
    turned->transform().SetLocalScale({2, 2, 1});
    GameObject* original = scene.CreateGameObject("original", turned);
    original->transform().SetLocalPosition({10, 0, 0});

    // The local (10, 0) is scaled by 2 to (20, 0), turned by 90 degrees to (0, 20) and moved by
    // (100, 50), which gives (100, 70).
    const Vec3 world = original->transform().position();
    ASSERT_NEAR(world.x, 100, 1e-3);
    ASSERT_NEAR(world.y, 70, 1e-3);

    // The copy has no parent to inherit from, so keeping its placement means taking the parent's
    // turn of 90 degrees and scale of 2 into its own transform.
    GameObject* kept = Instantiate(*original, nullptr, true);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_NEAR(kept->transform().position().x, 100, 1e-3);
    EXPECT_NEAR(kept->transform().position().y, 70, 1e-3);
    EXPECT_NEAR(kept->transform().rotation(), 90, 1e-4);
    EXPECT_NEAR(kept->transform().lossyScale().x, 2, 1e-5);

    // With the flag off the local values are carried over as they are, so the copy lands at (10,
    // 0, 0) without the parent's rotation.
    GameObject* local = Instantiate(*original, nullptr, false);
    ASSERT_NE(local, nullptr);
    EXPECT_EQ(local->transform().localPosition(), (Vec3{10, 0, 0}));
    EXPECT_FLOAT_EQ(local->transform().rotation(), 0);
}

}  // namespace
