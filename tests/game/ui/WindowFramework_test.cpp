/*
 * Checks how windows are built, shown, ordered, hidden and destroyed by the UIManager, with small
 * test windows in place of the game's. The fixture writes JSON templates to a temporary resource
 * folder and registers a path for a window type; a show then loads the template and calls the
 * window's hooks, which are recorded in one shared list. The tests compare that list, the log,
 * sorting orders and, in one case, rendered pixels. The resource folder must be set before the
 * manager is first used, because it loads its root from there.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Renderer.h"
#include "engine/render/RenderSystem.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Image.h"
#include "engine/ui/Input.h"
#include "engine/ui/UiComponents.h"
#include "game/core/GameComponents.h"
#include "game/ui/UIManager.h"

namespace fs = std::filesystem;
using namespace eng;

namespace {
// Holds the hooks of all windows in the order of the calls. It is global because the manager
// creates the windows, and hooks run before a test has a pointer to one. SetUp empties it, and
// tests do so again to look at a single step.
std::vector<std::string> g_hooks;

// The layer and the mask are template parameters because the manager asks for them in
// OnInitProperty, while the window is being built, when a test could not set them yet.
template <UIWindowType kType, UIWindowBgMaskMode kMask = UIWindowBgMaskMode::None>
struct TestWindow : BaseWindow {
    std::vector<std::string> clicks;
    int backDowns = 0;
    std::string Name() const { return gameObject().GetName(); }
    void OnInitProperty(UIWindowProperty& p) override {
        p.windowType = kType;
        p.bgMaskMode = kMask;
        g_hooks.push_back(Name() + ".OnInitProperty");
        // The templates all have a tra_animation node, but only Panel_Anim takes it as its
        // animation. The other windows therefore open and close without one, and their tests need
        // not wait.
        if (GameObject* anim = gameObject().Find("tra_animation"); anim && gameObject().GetName() == "Panel_Anim")
            _showAnimation = anim;
    }
    void OnInit() override { g_hooks.push_back(Name() + ".OnInit"); }
    void OnRefreshLanguage() override { g_hooks.push_back(Name() + ".OnRefreshLanguage"); }
    void OnBeforeShow(UIWindowContextData*) override { g_hooks.push_back(Name() + ".OnBeforeShow"); }
    void OnShow(UIWindowContextData*) override { g_hooks.push_back(Name() + ".OnShow"); }
    void OnAfterShow(UIWindowContextData*) override { g_hooks.push_back(Name() + ".OnAfterShow"); }
    void OnHide(UIWindowContextData*) override { g_hooks.push_back(Name() + ".OnHide"); }
    void OnClickCollider(GameObject* button, const std::vector<std::any>&) override { clicks.push_back(button->GetName()); }
    void OnAndroidBackDown() override { ++backDowns; }
};

// Each window is a type of its own because the template path is registered and found by type.
struct Panel_Main : TestWindow<UIWindowType::Normal, UIWindowBgMaskMode::Black> {};
struct Panel_PopA : TestWindow<UIWindowType::Popup> {};
struct Panel_PopB : TestWindow<UIWindowType::Popup> {};
struct Panel_Anim : TestWindow<UIWindowType::Popup> {};
// Gets a registered path, but no template is written for it.
struct Panel_Missing : TestWindow<UIWindowType::Popup> {};
// Is not given a path at all, so a show fails one step earlier than for Panel_Missing.
struct Panel_NoPath : TestWindow<UIWindowType::Popup> {};
struct Panel_NoCanvas : TestWindow<UIWindowType::Popup> {};

// Builds the template of one window. Without the canvas only the root loses it; the node "sub"
// keeps its own. That one starts at order 5, so a test can see how the manager renumbers the
// canvases inside a window.
std::string WindowTemplate(const std::string& name, bool canvas = true) {
    std::string components = canvas ? R"([{"type": "Canvas", "overrideSorting": true, "sortingOrder": 0}])" : "[]";
    return R"({"name": ")" + name + R"(", "layer": 5, "rect": {"stretch": [0, 0, 0, 0]}, "components": )" + components +
           R"(, "children": [
        {"name": "tra_animation", "rect": {"size": [400, 300]}, "components": [{"type": "Image"}], "children": [
          {"name": "btn_ok", "rect": {"size": [100, 60]}, "components": [{"type": "Image"}, {"type": "Button"}]},
          {"name": "sub", "components": [{"type": "Canvas", "overrideSorting": true, "sortingOrder": 5}]}
        ]}]})";
}

// Gives each test its own resource folder, runtime and event system, and puts the earlier resource
// root back at the end.
struct WindowFixture : ::testing::Test {
    // The process id and the test name keep runs that happen at the same time out of each other's
    // folder.
    fs::path root = fs::temp_directory_path() / ("pomelade-ui-" + std::to_string(::getpid()) + "-" +
                                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    // Read while the fixture is constructed, before SetUp changes the root.
    fs::path oldRoot = Resources::Root();
    std::vector<std::string> logs;
    std::unique_ptr<Runtime> runtime;
    std::unique_ptr<EventSystem> events;

    // The temporary stream closes at the end of the statement, so the file is complete when the
    // next line loads it.
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((root / rel).parent_path());
        std::ofstream(root / rel) << text;
    }
    void SetUp() override {
        g_hooks.clear();
        fs::create_directories(root / "UIPrefabs");
        // The real root of the game is used, so the names and orders of the layers that the tests
        // expect are those of the game.
        fs::copy_file(fs::path(POMELADE_SOURCE_DIR) / "assets/UIPrefabs/UI Root.json", root / "UIPrefabs/UI Root.json");
        for (const char* n : {"Panel_Main", "Panel_PopA", "Panel_PopB", "Panel_Anim"})
            Write(std::string("UIPrefabs/Test/") + n + ".json", WindowTemplate(n));
        Write("UIPrefabs/Test/Panel_NoCanvas.json", WindowTemplate("Panel_NoCanvas", false));
        Resources::SetRoot(root);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        UIResPathAttribute::Register(typeid(Panel_Main), "UIPrefabs/Test/Panel_Main");
        UIResPathAttribute::Register(typeid(Panel_PopA), "UIPrefabs/Test/Panel_PopA");
        UIResPathAttribute::Register(typeid(Panel_PopB), "UIPrefabs/Test/Panel_PopB");
        UIResPathAttribute::Register(typeid(Panel_Anim), "UIPrefabs/Test/Panel_Anim");
        UIResPathAttribute::Register(typeid(Panel_Missing), "UIPrefabs/Test/Panel_Missing");
        UIResPathAttribute::Register(typeid(Panel_NoCanvas), "UIPrefabs/Test/Panel_NoCanvas");
        Log::SetEnabled(true);
        Log::SetSink([this](LogLevel, std::string_view, std::string_view m) { logs.emplace_back(m); });
        runtime = std::make_unique<Runtime>();
        events = std::make_unique<EventSystem>();
        runtime->AddSystem(events.get());
    }
    void TearDown() override {
        // The runtime is told to let go of the event system first, since the fixture owns it and
        // destroys it only after the runtime.
        runtime->RemoveSystem(events.get());
        runtime.reset();
        events.reset();
        // The sink captures the fixture, so it must not stay behind.
        Log::SetSink(nullptr);
        Resources::SetRoot(oldRoot);
        fs::remove_all(root);
    }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.f / 70);
    }
    UIManager& Manager() { return UIManager::Instance(); }
    // Compares whole lines, so the wording must match exactly.
    bool Logged(const std::string& line) const { return std::find(logs.begin(), logs.end(), line) != logs.end(); }
};
}  // namespace

TEST_F(WindowFixture, ShowingTwiceReusesTheWindowWithoutHooksOrCallback) {
    int callbacks = 0;
    Panel_PopA* a = Manager().ShowWindow<Panel_PopA>([&](BaseWindow*) { ++callbacks; }, nullptr);
    ASSERT_NE(a, nullptr);
    // No frame has run yet: building and showing both happen inside the call, from OnInitProperty
    // to OnAfterShow.
    EXPECT_EQ(g_hooks, (std::vector<std::string>{"Panel_PopA.OnInitProperty", "Panel_PopA.OnInit",
                                                 "Panel_PopA.OnRefreshLanguage", "Panel_PopA.OnBeforeShow",
                                                 "Panel_PopA.OnShow", "Panel_PopA.OnAfterShow"}));
    EXPECT_EQ(a->gameObject().GetParent()->GetName(), "PopupRoot");
    EXPECT_TRUE(a->IsShown());
    EXPECT_FALSE(a->IsLock());
    g_hooks.clear();
    // The window is already visible, so the same pointer comes back, no hook runs and the new
    // callback is dropped; the count stays at 1.
    EXPECT_EQ(Manager().ShowWindow<Panel_PopA>([&](BaseWindow*) { ++callbacks; }, nullptr), a);
    EXPECT_TRUE(g_hooks.empty());
    EXPECT_EQ(callbacks, 1);
}

TEST_F(WindowFixture, HidingAHiddenWindowDoesNothingAndAHiddenWindowKeepsItsState) {
    int callbacks = 0;
    // There is no window to hide, so the callback is not called. Of the three hides in this test
    // only the second, on a visible window, counts.
    Manager().HideWindow<Panel_PopA>([&] { ++callbacks; }, nullptr);  // never shown
    Panel_PopA* a = Manager().ShowWindow<Panel_PopA>(nullptr);
    Manager().HideWindow<Panel_PopA>([&] { ++callbacks; }, nullptr);
    EXPECT_EQ(callbacks, 1);
    EXPECT_FALSE(a->gameObject().activeSelf());
    Manager().HideWindow<Panel_PopA>([&] { ++callbacks; }, nullptr);
    EXPECT_EQ(callbacks, 1);
    g_hooks.clear();
    EXPECT_EQ(Manager().ShowWindow<Panel_PopA>(nullptr), a);  // shown again without a new OnInit
    // The first hook is OnBeforeShow, so the three that belong to building the window did not run
    // again.
    EXPECT_EQ(g_hooks.front(), "Panel_PopA.OnBeforeShow");
}

TEST_F(WindowFixture, DestroyingAnAbsentWindowLogsAndTheNextShowBuildsItAgain) {
    Manager().DestroyWindow<Panel_PopA>();
    EXPECT_TRUE(Logged("the window is not exist, can't destroy it! window = Panel_PopA"));
    // A handle turns empty when its object dies, whereas a plain pointer could not be tested after
    // that.
    Handle<Panel_PopA> first(Manager().ShowWindow<Panel_PopA>(nullptr));
    Manager().DestroyWindow<Panel_PopA>();
    Frames(1);
    EXPECT_FALSE(first);
    g_hooks.clear();
    Panel_PopA* second = Manager().ShowWindow<Panel_PopA>(nullptr);
    ASSERT_NE(second, nullptr);
    // The hooks prove that a new window was built. Comparing the pointers would not, as the memory
    // of the first may be used again.
    EXPECT_EQ(std::vector<std::string>(g_hooks.begin(), g_hooks.begin() + 3),
              (std::vector<std::string>{"Panel_PopA.OnInitProperty", "Panel_PopA.OnInit", "Panel_PopA.OnRefreshLanguage"}));
}

TEST_F(WindowFixture, ClickGuardSpansWindows) {
    Panel_PopA* a = Manager().ShowWindow<Panel_PopA>(nullptr);
    Panel_PopB* b = Manager().ShowWindow<Panel_PopB>(nullptr);
    Frames(1);  // listeners are added before each window's first frame
    auto buttonOf = [](BaseWindow* w) { return w->gameObject().Find("tra_animation/btn_ok")->GetComponent<Button>(); };
    buttonOf(a)->Click();
    Frames(3);  // about 0.043 s later
    // 3 frames are 3/70 = 0.043 s, less than the guard of 0.1 s. The click is on another window
    // and is dropped all the same, so the guard is shared.
    buttonOf(b)->Click();
    EXPECT_EQ(a->clicks.size(), 1u);
    EXPECT_TRUE(b->clicks.empty());
    Frames(8);  // past the second click's own 0.1 s guard
    // 8 frames are 8/70 = 0.114 s after the dropped click, just past the guard, so this one
    // counts.
    buttonOf(b)->Click();
    EXPECT_EQ(b->clicks, (std::vector<std::string>{"btn_ok"}));
}

TEST_F(WindowFixture, ReshownPopupGoesAboveTheOtherPopups) {
    Panel_PopA* a = Manager().ShowWindow<Panel_PopA>(nullptr);
    // Popups start at 300. The sub-canvas, 5 in the template, ends up at 301 and not 305: its
    // place in the order is kept, not the distance.
    EXPECT_EQ(a->MinPanelDepth, 300);
    Panel_PopB* b = Manager().ShowWindow<Panel_PopB>(nullptr);
    // A's canvases are 300 and 301 (its sub-canvas keeps its relative place).
    EXPECT_EQ(b->MinPanelDepth, 302);
    Manager().HideWindow<Panel_PopA>();
    Manager().ShowWindow<Panel_PopA>(nullptr);
    EXPECT_EQ(a->MinPanelDepth, 304);  // B's highest order (303) + 1
    EXPECT_EQ(window_widgets::SortingOrder(a->m_PanelCanvas), 304);
    EXPECT_EQ(Manager().GetCurrentTopWindow(), a);
}

TEST_F(WindowFixture, DestroyWithCloseAnimationKeepsTheWindowFor04Seconds) {
    // The one test window with an animation, so destroying it is delayed until the closing has
    // been played.
    Panel_Anim* w = Manager().ShowWindow<Panel_Anim>(nullptr);
    ASSERT_TRUE(w->_showAnimation);
    // 40 frames are about 0.57 s.
    Frames(40);  // the open animation is over
    EXPECT_NEAR(w->_showAnimation->transform().localScale().x, 1, 1e-4);
    Handle<Panel_Anim> handle(w);
    Manager().DestroyWindow<Panel_Anim>();
    Frames(21);  // 0.3 s: shrinking (the in-back curve first swells a little, then falls)
    ASSERT_TRUE(handle);
    EXPECT_TRUE(w->gameObject().activeInHierarchy());
    EXPECT_LT(w->_showAnimation->transform().localScale().x, 0.9f);
    // Showing it does not call off the destruction: the caller gets the same window, and it still
    // goes a few frames later.
    EXPECT_EQ(Manager().ShowWindow<Panel_Anim>(nullptr), w);  // a show meanwhile returns the dying window
    // 21 and 9 frames make 30/70 = 0.43 s since the destroy call.
    Frames(9);  // past 0.4 s
    EXPECT_FALSE(handle);
    EXPECT_EQ(Manager().GetWindow<Panel_Anim>(false, false), nullptr);
}

TEST_F(WindowFixture, BlackMaskOnlyForWindowsThatAskForIt) {
    Panel_Main* main = Manager().ShowWindow<Panel_Main>(nullptr);
    ASSERT_TRUE(main->HasColliderBg());
    GameObject* mask = main->BgMaskObject();
    EXPECT_EQ(mask->GetName(), "_WindowBg");
    EXPECT_EQ(mask->GetSiblingIndex(), 0);  // behind the window's contents
    const Color c = mask->GetComponent<Image>()->color;
    EXPECT_EQ(c, (Color{0, 0, 0, 0.6f}));
    EXPECT_FALSE(Manager().ShowWindow<Panel_PopA>(nullptr)->HasColliderBg());
    // The alpha of the window is that of its mask: 0.6 from the start becomes 0.3.
    main->SetWindowAlpha(0.3f);
    EXPECT_FLOAT_EQ(mask->GetComponent<Image>()->color.a, 0.3f);
}

TEST_F(WindowFixture, BadTemplatesAreReportedAndNothingIsShown) {
    // Fails because the type has no path; the line about the attribute, looked for further down,
    // comes from here.
    EXPECT_EQ(Manager().ShowWindow<Panel_NoPath>(nullptr), nullptr);
    EXPECT_EQ(Manager().ShowWindow<Panel_Missing>(nullptr), nullptr);
    EXPECT_TRUE(Logged("Loaded window prefab is null! window = Panel_Missing, prefabPath = UIPrefabs/Test/Panel_Missing"));
    EXPECT_TRUE(Logged("CreateWindow() failed! window = Panel_Missing"));
    // Only the start of the line is compared, because the window id that follows is not spelled
    // out in the test.
    EXPECT_NE(std::find_if(logs.begin(), logs.end(),
                           [](const std::string& l) { return l.rfind("can't get windowPrefabPath from Attribute! windowId = ", 0) == 0; }),
              logs.end());
    Panel_NoCanvas* w = Manager().ShowWindow<Panel_NoCanvas>(nullptr);
    ASSERT_NE(w, nullptr);  // it works, only the depth rule cannot order it
    EXPECT_TRUE(Logged("can not find Canvas on window, window = Panel_NoCanvas. you should add Canvas component on "
                       "window's prefab and enable overrideSorting!"));
}

// B is shown last and is therefore on top. The key must reach it alone and only once, although it
// is held for a frame.
TEST_F(WindowFixture, BackKeyGoesToTheTopWindow) {
    Panel_PopA* a = Manager().ShowWindow<Panel_PopA>(nullptr);
    Panel_PopB* b = Manager().ShowWindow<Panel_PopB>(nullptr);
    Frames(1);
    Input::QueueKey(Key::Escape, true);
    Frames(1);
    Input::QueueKey(Key::Escape, false);
    Frames(1);
    EXPECT_EQ(a->backDowns, 0);
    EXPECT_EQ(b->backDowns, 1);
}

TEST_F(WindowFixture, MissingRootOrRootCanvasStopsTheManager) {
    // Removed before the manager is first asked for, since that is when it loads its root.
    fs::remove(root / "UIPrefabs/UI Root.json");
    EXPECT_FALSE(Manager().IsReady());
    EXPECT_EQ(UIManager::setupError, "UIManager : Can not find UIRoot!");
    EXPECT_TRUE(Logged("UIManager : Can not find UIRoot!"));
    // Destroyed at once and not at the end of a frame, so the next call builds a new manager,
    // which reads the root written below.
    runtime->GetScene().DestroyImmediate(&Manager().gameObject());
    // The root exists this time but has no canvas, which leads to the second message.
    Write("UIPrefabs/UI Root.json", R"({"name": "UI Root", "children": [{"name": "NoCanvas"}]})");
    EXPECT_FALSE(Manager().IsReady());
    EXPECT_EQ(UIManager::setupError, "UIManager : Can not find Canvas Root!");
}

TEST_F(WindowFixture, BlackMaskDarkensWhatLiesBelowInRealPixels) {
    // A white page in the bottom layer, and the masked window above it.
    Write("UIPrefabs/Test/Panel_White.json", R"({"name": "Panel_White", "rect": {"stretch": [0, 0, 0, 0]},
        "components": [{"type": "Canvas", "overrideSorting": true}, {"type": "Image", "color": "#ffffffff"}]})");
    // The type can be local to the test, because a window is registered by its type and the base
    // records the hooks.
    struct Panel_White : TestWindow<UIWindowType::Bottom> {};
    UIResPathAttribute::Register(typeid(Panel_White), "UIPrefabs/Test/Panel_White");
    ASSERT_NE(Manager().ShowWindow<Panel_White>(nullptr), nullptr);
    Panel_Main* main = Manager().ShowWindow<Panel_Main>(nullptr);
    // Only the mask of the main window should cover the corner: move its contents aside.
    main->gameObject().Find("tra_animation")->SetActive(false);
    Frames(1);
    auto renderer = RenderOffscreen(runtime->GetScene(), 90, 160);
    ASSERT_NE(renderer, nullptr);
    const std::vector<uint8_t> rgba = renderer->ReadPixels();
    // 90 * 160 pixels of four bytes each, 57600 in all.
    ASSERT_EQ(rgba.size(), 90u * 160u * 4u);
    // Row 10, column 10: (10 * 90 + 10) * 4 = 3640 is the red byte of that pixel. A point this
    // close to the corner has only the white page and the mask on it.
    const size_t at = (10 * 90 + 10) * 4;  // near the top-left corner
    // Black at 0.6 leaves 0.4 of the white below: 255 * 0.4 = 102. The tolerance of 3 allows for
    // rounding in the renderer.
    for (int channel = 0; channel < 3; ++channel) EXPECT_NEAR(rgba[at + channel], 102, 3) << channel;  // 0.4 of white
    EXPECT_EQ(rgba[at + 3], 255);
}
