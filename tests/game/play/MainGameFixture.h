#pragma once
// The main game window booted the way the game starts: real resources, physics, the window
// manager, the window's own template, and input through the event system.
#include <chrono>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/AudioSource.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/core/Time.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/render/RenderSystem.h"
#include "engine/render/Screen.h"
#include "engine/ui/CanvasWalk.h"
#include "engine/ui/EventSystem.h"
#include "engine/ui/Input.h"
#include "engine/ui/Text.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/audio/SoundDefine.h"
#include "game/audio/SoundManager.h"
#include "game/data/GlobalDataManager.h"
#include "game/data/PlayerPrefs.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Tra_pause.h"
#include "game/play/Watermelon.h"
#include "game/data/Table.h"
#include "game/ui/UIManager.h"
#include "game/ui/screens/Panel_Lose.h"
#include "tests/game/data/DataTestFolder.h"

namespace maingame_test {

inline constexpr float kFrame = 1.f / 70;

class MainGame : public ::testing::Test {
protected:
    void SetUp() override {
        m_SavedRoot = eng::Resources::Root();
        runtime = std::make_unique<eng::Runtime>();
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        eng::DataDir::SetOverride(data.path);
        // A player who has seen the demonstration, unless the case wants a first game.
        if (!firstGame) PlayerPrefs::SetInt(GlobalDataManager::kGuide, 1);
        eng::Random::Seed(11);
        eng::RegisterUiComponents();
        eng::RegisterPhysicsComponents();
        RegisterGameComponents();
        m_SavedFirst = AppInit::firstWindow;
        AppInit::firstWindow = [](UIManager& ui) { ui.ShowWindow<Panel_MainGame>(nullptr); };
        Panel_MainGame::openLoseWindow = [this](Panel_MainGame&) { ++loseWindows; };
        // Cases play a check point at once; the start card's own cases switch it on.
        Panel_MainGame::showStartCard = false;
        eng::Screen::SetSize(750, 1334);
        events = std::make_unique<eng::EventSystem>();
        runtime->AddSystem(events.get());
        world = eng::PhysicsWorld::Create(*runtime);
        eng::Audio::Open(true);
        AppInit* init = runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
        // Loads finish on worker threads: the limit is real time, not a frame count.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (!(init->IsStartupDone() && Gdm().mainGame) && !init->HasFailed() && std::chrono::steady_clock::now() < limit) Frame();
        ASSERT_TRUE(init->IsStartupDone());
        game = Gdm().mainGame.Get();
        ASSERT_NE(game, nullptr);
        // Most cases follow a lost game straight to its sweep; the revival's own cases switch it on.
        game->offerRevival = false;
        RunFor(0.3f);  // the first fruit has grown
    }
    void TearDown() override {
        Panel_MainGame::openLoseWindow = nullptr;
        Panel_MainGame::showStartCard = true;
        AppInit::firstWindow = m_SavedFirst;
        runtime->RemoveSystem(events.get());
        world.reset();
        runtime.reset();
        events.reset();
        eng::Resources::SetRoot(m_SavedRoot);
        ExcelDataMgr::SetResourceRoot(m_SavedRoot);
    }

    static GlobalDataManager& Gdm() { return GlobalDataManager::Instance(); }
    void Frame() { runtime->Frame(kFrame); }
    /// Frames for `seconds` of real time (game time stands still while the pause overlay shows).
    void RunFor(float seconds) {
        const float end = eng::Time::unscaledTime() + seconds;
        while (eng::Time::unscaledTime() < end - 1e-5f) Frame();
    }
    eng::GameObject* Node(std::string_view name) const { return game->gameObject().FindDeep(name); }
    /// The screen pixel of a point given in `go`'s local space.
    static eng::Vec2 ScreenOf(const eng::GameObject& go, eng::Vec2 local = {}) {
        eng::Affine2 m;
        EXPECT_TRUE(eng::LocalToScreenMatrix(go.transform(), m));
        return m.Apply(local);
    }
    /// The screen pixel of the touch area at `canvasX` from the field's centre line, low in the field.
    eng::Vec2 FieldPoint(float canvasX) const {
        eng::GameObject* area = Node("tra_touch");
        return ScreenOf(*area, {canvasX, area->transform().rect().Center().y});
    }
    void Tap(eng::Vec2 screen) {
        eng::Input::QueuePointerDown(0, screen);
        Frame();
        eng::Input::QueuePointerUp(0, screen);
        Frame();
    }
    /// A click on the button `name` of the shown window `W` (not the game window), through the pointer.
    template <class W>
    void ClickIn(std::string_view name) {
        W* window = UIManager::Instance().GetWindow<W>(false, false);
        ASSERT_NE(window, nullptr);
        eng::GameObject* go = window->gameObject().FindDeep(name);
        ASSERT_NE(go, nullptr) << name;
        const eng::Vec2 p = ScreenOf(*go, go->transform().rect().Center());
        eng::Input::QueuePointerDown(-1, p);
        eng::Input::QueuePointerUp(-1, p);
        Frame();
    }
    void Click(std::string_view button) {
        eng::GameObject* go = Node(button);
        ASSERT_NE(go, nullptr) << button;
        const eng::Vec2 p = ScreenOf(*go, go->transform().rect().Center());
        eng::Input::QueuePointerDown(-1, p);
        eng::Input::QueuePointerUp(-1, p);
        Frame();
        RunFor(0.15f);  // past the click guard
    }
    /// Fruits lying in the pile (not on their way out).
    std::vector<Watermelon*> Pile() const {
        std::vector<Watermelon*> out;
        for (eng::GameObject* child : game->tra_wm->Children())
            if (auto* wm = child->GetComponent<Watermelon>(); wm && !child->IsDestroying()) out.push_back(wm);
        return out;
    }
    /// A fruit placed in the pile at `pos` (the pile's local units), held there by zero gravity.
    Watermelon* PlaceFruit(int level, eng::Vec2 pos) {
        Watermelon* wm = Watermelon::InstantiateFromTemplate(game->tra_wm.Get());
        wm->Init();
        wm->SetWatermelon(level, true);
        wm->transform().SetLocalPosition({pos.x, pos.y, 0});
        wm->rigidbody()->SetGravityScale(0);
        wm->gameObject().SetLayer(Watermelon::kPileLayer);
        return wm;
    }
    float CloudX() const { return game->cloud->transform().position().x; }
    /// The game window opened again in check-point mode on check point `cp`, as the map opens
    /// it, with `steps` drops left.
    void OpenCheckPoint(int steps, int cp = 1) {
        UIManager& ui = UIManager::Instance();
        ui.DestroyWindow(game);
        RunFor(0.1f);
        Gdm().curCheckPoint = cp;
        UIWindowContextData context("cp", false);
        ASSERT_NE(ui.ShowWindow<Panel_MainGame>(&context), nullptr);
        RunFor(0.3f);
        game = Gdm().mainGame.Get();
        ASSERT_NE(game, nullptr);
        game->step(steps);
    }

    /// Set in a derived fixture's constructor: the game starts as a first game, with its demonstration.
    bool firstGame = false;
    datatest::TempFolder data;
    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<eng::EventSystem> events;
    std::unique_ptr<eng::PhysicsWorld> world;
    Panel_MainGame* game = nullptr;
    int loseWindows = 0;

private:
    std::filesystem::path m_SavedRoot;
    std::function<void(UIManager&)> m_SavedFirst;
};

}  // namespace maingame_test
