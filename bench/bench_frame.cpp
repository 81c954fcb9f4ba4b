// One frame of a busy scene: 1,000 objects with an updating component, 200 running tweens and
// 200 waiting routines. The goal is 100 µs a frame, about 1 % of a 70 fps frame.
#include <benchmark/benchmark.h>

#include "engine/app/Runtime.h"
#include "engine/core/GameObject.h"
#include "engine/core/Log.h"
#include "engine/tween/Tween.h"

namespace {
struct Spinner : eng::Component {
    float angle = 0;
    void Update() override {
        angle += 90.f * eng::Time::deltaTime();
        transform().SetLocalRotation(angle);
    }
};

eng::Routine Waits() {
    for (;;) co_await eng::WaitForSeconds(3600);
}

void BM_BusyFrame(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    eng::Runtime runtime;
    eng::Scene& scene = runtime.GetScene();
    eng::GameObject* root = scene.CreateGameObject("root");
    std::vector<eng::GameObject*> objects;
    for (int i = 0; i < 1000; ++i) {
        eng::GameObject* go = scene.CreateGameObject(std::string(1, 'o').append(std::to_string(i)), root);
        go->AddComponent<Spinner>();
        objects.push_back(go);
    }
    for (int i = 0; i < 200; ++i) {
        eng::Tweens::LocalMove(objects[i], {100, 200, 0}, 1000).SetLoops(-1, eng::LoopType::Yoyo);
        eng::StartCoroutine(objects[500 + i]->GetComponent<Spinner>(), Waits());
    }
    runtime.Frame(1.f / 70);  // Start runs once, outside the measurement
    for (auto _ : state) runtime.Frame(1.f / 70);
    state.counters["objects"] = static_cast<double>(scene.UpdatableCount());
    state.counters["tweens"] = static_cast<double>(runtime.Tweens().Count());
    state.counters["routines"] = static_cast<double>(runtime.Routines().Count());
}
BENCHMARK(BM_BusyFrame)->Unit(benchmark::kMicrosecond);
}  // namespace

BENCHMARK_MAIN();
