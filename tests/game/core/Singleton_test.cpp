/*
 * Checks when singletons are built, adopted and initialised, and when delayed actions fire. Each
 * test makes its own Runtime first, which supplies the scene that scene singletons live in and the
 * frames that drive the delays. The managers count their OnInit calls, so a second initialisation
 * shows as a 2.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/app/Runtime.h"
#include "game/core/CoroutineController.h"
#include "game/core/SceneSingleton.h"
#include "game/core/Singleton.h"

using namespace eng;

namespace {
struct TestManager : SceneSingleton<TestManager> {
    int inits = 0;
    void OnInit() override { ++inits; }
};

struct PlainManager : Singleton<PlainManager> {
    // Shared by all instances, so it also counts one that was built and thrown away; atomic
    // because constructors may run on several threads.
    static inline std::atomic<int> constructed{0};
    int inits = 0;
    PlainManager() { ++constructed; }
    void OnInit() override { ++inits; }
};
}  // namespace

TEST(SceneSingleton, FirstUseCreatesANamedObjectAndInitialisesOnce) {
    Runtime runtime;
    TestManager& m = TestManager::Instance();
    EXPECT_EQ(m.gameObject().GetName(), "[TestManager]");
    EXPECT_EQ(&TestManager::Instance(), &m);
    m.Init();  // an explicit Init after the first read does nothing
    EXPECT_EQ(m.inits, 1);
    EXPECT_EQ(runtime.GetScene().RootObjects().size(), 1u);
}

TEST(SceneSingleton, ComponentAlreadyInTheSceneIsAdoptedWithoutANewObject) {
    Runtime runtime;
    auto* placed = runtime.GetScene().CreateGameObject("placed")->AddComponent<TestManager>();
    EXPECT_EQ(&TestManager::Instance(), placed);
    // Reading the instance initialised the placed component, though it was added by hand.
    EXPECT_EQ(placed->inits, 1);
    EXPECT_EQ(runtime.GetScene().RootObjects().size(), 1u);
}

TEST(SceneSingleton, SecondComponentIsNeverReturnedNorInitialised) {
    Runtime runtime;
    auto* first = runtime.GetScene().CreateGameObject("a")->AddComponent<TestManager>();
    auto* second = runtime.GetScene().CreateGameObject("b")->AddComponent<TestManager>();
    EXPECT_EQ(&TestManager::Instance(), first);
    EXPECT_EQ(second->inits, 0);
    // The duplicate going away leaves the registered manager in place.
    runtime.GetScene().DestroyImmediate(&second->gameObject());
    // Looks up without creating, so a lost registration could not be hidden by a new object.
    EXPECT_EQ(TestManager::InstanceNotAutoCreate(), first);
}

TEST(SceneSingleton, DestroyedManagerIsRebuiltFreshOnNextUse) {
    Runtime runtime;
    TestManager& m = TestManager::Instance();
    runtime.GetScene().DestroyImmediate(&m.gameObject());
    EXPECT_EQ(TestManager::InstanceNotAutoCreate(), nullptr);
    // The old reference dangles by now. The count of 1 shows a fresh object; comparing addresses
    // would not, as memory can be reused.
    TestManager& again = TestManager::Instance();
    EXPECT_EQ(again.inits, 1);
}

TEST(Singleton, ConcurrentFirstUseBuildsOneInstance) {
    Runtime runtime;  // its shutdown drops the plain singletons again
    PlainManager::constructed = 0;
    std::vector<std::thread> threads;
    // Sized beforehand so that each thread writes its own element and no lock is needed; the
    // results are read only after the joins.
    std::vector<PlainManager*> seen(8);
    for (int i = 0; i < 8; ++i) threads.emplace_back([&, i] { seen[i] = &PlainManager::Instance(); });
    for (auto& t : threads) t.join();
    for (auto* p : seen) EXPECT_EQ(p, seen[0]);
    EXPECT_EQ(PlainManager::constructed.load(), 1);
    EXPECT_EQ(PlainManager::Instance().inits, 1);
    PlainManager::Instance().Init();
    EXPECT_EQ(PlainManager::Instance().inits, 1);
}

TEST(CoroutineController, DelaysCountGameTimeFramesAndNeverRunAtOnce) {
    Runtime runtime;
    auto& cc = CoroutineController::Instance();
    std::vector<std::string> log;
    cc.DelayDoAction(-1, [&] { log.push_back("negative"); });
    cc.DelayDoAction(0.1f, [&] { log.push_back("0.1"); });
    // A delay of zero frames runs inside this call, while the negative time above waits for the
    // next frame.
    cc.DelayFrameDoAction(0, [&] { log.push_back("frame0"); });
    cc.DelayFrameDoAction(2, [&] { log.push_back("frame2"); });
    cc.DelayDoAction(1, nullptr);  // an empty action is ignored
    EXPECT_EQ(log, (std::vector<std::string>{"frame0"}));
    runtime.Frame(1.f / 70);
    EXPECT_EQ(log, (std::vector<std::string>{"frame0", "negative"}));
    // Eight frames in all make 8/70, about 0.114 s. That is one frame past the 0.1 s delay, which
    // leaves room for rounding, and the two-frame action has long run by then.
    for (int i = 0; i < 7; ++i) runtime.Frame(1.f / 70);
    EXPECT_EQ(log, (std::vector<std::string>{"frame0", "negative", "frame2", "0.1"}));
}

TEST(CoroutineController, RealtimeDelayRunsWhileGameTimeIsPaused) {
    Runtime runtime;
    auto& cc = CoroutineController::Instance();
    bool game = false, real = false;
    Time::SetTimeScale(0);
    cc.DelayDoAction(0.1f, false, [&] { game = true; });
    cc.DelayDoAction(0.1f, true, [&] { real = true; });
    // Ten frames add about 0.143 s of unscaled time but no game time, so only the realtime delay
    // passes 0.1 s.
    for (int i = 0; i < 10; ++i) runtime.Frame(1.f / 70);
    EXPECT_TRUE(real);
    EXPECT_FALSE(game);
    // The scale is set through a static call, so it is put back rather than left at zero.
    Time::SetTimeScale(1);
}
