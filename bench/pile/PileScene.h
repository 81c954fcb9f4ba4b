#pragma once
// The endless game with a 100-fruit pile, settled: the scene both frame-rate benchmarks measure,
// the desktop's (bench_pile_draw) and the page's (make bench-web). The losing line goes out of the
// way and merging is off, so the count stays at 100 and the pile stands.
#include <filesystem>
#include <memory>

#include "engine/app/Runtime.h"
#include "engine/audio/Audio.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/core/Random.h"
#include "engine/io/DataDir.h"
#include "engine/io/Resources.h"
#include "engine/physics/PhysicsComponents.h"
#include "engine/physics/PhysicsWorld.h"
#include "engine/render/Screen.h"
#include "engine/ui/UiComponents.h"
#include "game/core/AppInit.h"
#include "game/core/GameComponents.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/GlobalDataManager.h"
#include "game/play/Panel_MainGame.h"
#include "game/play/Watermelon.h"
#include "game/ui/UIManager.h"

namespace pile {

constexpr float kFrame = 1.f / 70;
constexpr int kFruits = 100;

inline int Count(Panel_MainGame& game) {
    int n = 0;
    for (eng::GameObject* child : game.tra_wm->Children())
        if (child->GetComponent<Watermelon>() && !child->IsDestroying()) ++n;
    return n;
}

/// The runtime with the game open and the pile settled; nullptr when the game did not open.
struct Scene {
    std::unique_ptr<eng::Runtime> runtime;
    std::unique_ptr<eng::PhysicsWorld> world;
    Panel_MainGame* game = nullptr;
};

/// Builds the scene on a `width` x `height` screen, running frames without drawing. Resources from
/// `assets`, a data folder of its own at `data` (empty: the usual one).
inline Scene Build(const std::filesystem::path& assets, const std::filesystem::path& data, int width, int height) {
    Scene s;
    eng::Resources::SetRoot(assets);
    ExcelDataMgr::SetResourceRoot(assets);
    if (!data.empty()) eng::DataDir::SetOverride(data);
    eng::Random::Seed(5);
    eng::RegisterUiComponents();
    eng::RegisterPhysicsComponents();
    RegisterGameComponents();
    AppInit::firstWindow = [](UIManager& ui) { ui.ShowWindow<Panel_MainGame>(nullptr); };
    eng::Screen::SetSize(width, height);
    s.runtime = std::make_unique<eng::Runtime>();
    s.world = eng::PhysicsWorld::Create(*s.runtime);
    eng::Audio::Open(true);
    AppInit* init = s.runtime->GetScene().CreateGameObject("AppInit")->AddComponent<AppInit>();
    GlobalDataManager& gdm = GlobalDataManager::Instance();
    for (int i = 0; i < 300 && !(init->IsStartupDone() && gdm.mainGame); ++i) s.runtime->Frame(kFrame);
    s.game = gdm.mainGame.Get();
    if (!s.game) return s;
    if (eng::GameObject* line = s.game->Collider_lose.Get()) line->transform().SetLocalPosition({0, 5000, 0});
    for (int wave = 0; Count(*s.game) < kFruits && wave < 40; ++wave) {
        for (int i = 0; i < 10 && Count(*s.game) < kFruits; ++i) {
            Watermelon* wm = Watermelon::InstantiateFromTemplate(s.game->tra_wm.Get());
            wm->Init();
            wm->SetWatermelon(1 + (i + wave) % 2, true);
            wm->isCollider = false;
            wm->transform().SetLocalPosition({-270.f + 60.f * static_cast<float>(i), 250.f, 0});
            wm->gameObject().SetLayer(Watermelon::kPileLayer);
        }
        for (int f = 0; f < 35; ++f) s.runtime->Frame(kFrame);
    }
    for (int f = 0; f < 140; ++f) s.runtime->Frame(kFrame);  // settled
    return s;
}

}  // namespace pile
