#pragma once
// A headless run with real physics, the built resource root (fruit template, atlas, materials,
// sounds), the size table loaded, the recording audio back end, and a small main game window that
// records what the fruits ask of it.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/audio/SilentAudio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/physics/Collider2D.h"
#include "engine/physics/Physics2D.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/physics/Rigidbody2D.h"
#include "engine/routine/Routine.h"
#include "engine/ui/UiComponents.h"
#include "game/audio/SoundManager.h"
#include "game/core/GameComponents.h"
#include "game/data/ConfigController.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"
#include "tests/game/data/DataTestFolder.h"

namespace fruittest {

constexpr float kFrame = 1.f / 70;
/// Layers the play field names (the fruit looks "Collider" and "Lose" up by name).
constexpr int kColliderLayer = 10;
constexpr int kLoseLayer = 11;

/// Stands in for the main game window: writes down each call with the game time it came at.
class RecordingMainGame : public Panel_MainGame {
public:
    struct Particle {
        eng::Vec2 pos;
        int level;
        float time;
    };
    struct Goal {
        int level;
        eng::Handle<eng::GameObject> wm;
        float time;
    };
    std::vector<Particle> particles;
    std::vector<Goal> goals;
    std::vector<eng::Handle<eng::GameObject>> deaths;

    void AddParticleByPosAndLevel(eng::Vec2 pos, int level) override {
        particles.push_back({pos, level, eng::Time::time()});
    }
    void TryToAchieveGoals(int level, eng::GameObject* wm) override { goals.push_back({level, wm, eng::Time::time()}); }
    void CheckCanDeath(eng::GameObject* wm) override { deaths.push_back(wm); }
};

class FruitWorld : public ::testing::Test {
protected:
    void SetUp() override {
        m_SavedRoot = eng::Resources::Root();
        eng::Resources::SetRoot(POMELADE_ASSETS_DIR);
        ExcelDataMgr::SetResourceRoot(POMELADE_ASSETS_DIR);
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(data.path);
        eng::Audio::Open(true);
        rec = eng::Audio::Recorder();
        ASSERT_NE(rec, nullptr);
        eng::Random::Seed(7);
        eng::RegisterUiComponents();
        RegisterGameComponents();
        world = eng::PhysicsWorld::Create(*runtime);
        eng::LayerMask::SetLayerName(kColliderLayer, "Collider");
        eng::LayerMask::SetLayerName(kLoseLayer, "Lose");

        eng::Scene& s = scene();
        auto* config = s.CreateGameObject("ConfigController")->AddComponent<ConfigController>();
        eng::StartCoroutine(config, config->Load());
        for (int i = 0; i < 20 && !config->IsLoaded(); ++i) Frame();
        ASSERT_TRUE(config->IsSizeTableReady()) << config->SizeTableError();
        SoundManager::Instance();
        game = s.CreateGameObject("Panel_MainGame")->AddComponent<RecordingMainGame>();
        Gdm().mainGame = game;
        pile = s.CreateGameObject("tra_wm");
        Frame();
        rec->ClearEvents();
    }
    void TearDown() override {
        world.reset();
        runtime.reset();
        ExcelDataMgr::SetResourceRoot({});
        eng::Resources::SetRoot(m_SavedRoot);
    }

    eng::Scene& scene() { return runtime->GetScene(); }
    static GlobalDataManager& Gdm() { return GlobalDataManager::Instance(); }
    void Frame() { runtime->Frame(kFrame); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) Frame();
    }
    /// Runs frames until `seconds` of game time have passed.
    void RunFor(float seconds) {
        const float end = eng::Time::time() + seconds;
        while (eng::Time::time() < end - 1e-5f) Frame();
    }

    /// A fruit in the pile, made the way the game makes them: template, Init, SetWatermelon.
    /// `gravityScale` 0 holds it where it is until something touches it.
    Watermelon* Fruit(int level, eng::Vec2 pos, float gravityScale = 0.f, bool isNew = true) {
        Watermelon* wm = Watermelon::InstantiateFromTemplate(pile);
        EXPECT_NE(wm, nullptr);
        if (!wm) return nullptr;
        wm->Init();
        wm->SetWatermelon(level, isNew);
        wm->transform().SetLocalPosition({pos.x, pos.y, 0});
        wm->rigidbody()->SetGravityScale(gravityScale);
        return wm;
    }
    /// A static box (a floor, a wall, a trigger) at `center`, in world canvas units.
    eng::GameObject* Box(const std::string& name, eng::Vec2 center, eng::Vec2 size, int layer = 0, bool trigger = false) {
        eng::GameObject* go = scene().CreateGameObject(name);
        go->SetLayer(layer);
        go->transform().SetPosition({center.x, center.y, 0});
        auto* box = go->AddComponent<eng::BoxCollider2D>();
        box->SetSize(size);
        box->SetIsTrigger(trigger);
        return go;
    }
    /// The fruits of the pile that are not on their way out.
    std::vector<Watermelon*> Fruits() const {
        std::vector<Watermelon*> out;
        for (eng::GameObject* child : pile->Children())
            if (auto* wm = child->GetComponent<Watermelon>(); wm && !child->IsDestroying()) out.push_back(wm);
        return out;
    }
    [[nodiscard]] int Starts(const char* clip) const { return rec->Count(eng::AudioEvent::Kind::Start, clip); }
    /// Names of the clips started so far, in order.
    [[nodiscard]] std::vector<std::string> Played() const {
        std::vector<std::string> out;
        for (const auto& e : rec->Events())
            if (e.kind == eng::AudioEvent::Kind::Start) out.push_back(e.clip);
        return out;
    }

    datatest::TempFolder data;
    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<eng::PhysicsWorld> world;
    eng::SilentAudio* rec = nullptr;
    RecordingMainGame* game = nullptr;
    eng::GameObject* pile = nullptr;

private:
    std::filesystem::path m_SavedRoot;
};

}  // namespace fruittest
