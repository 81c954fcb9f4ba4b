// Bodies are drawn between their last two physics steps; the simulation never sees those poses.
#include <cmath>

#include "tests/engine/physics/PhysicsScene.h"

namespace phystest {
namespace {

/// A system that draws: notes where the watched object is drawn in each frame.
struct DrawProbe : System {
    GameObject* watched = nullptr;
    std::vector<Vec2> positions;
    std::vector<float> rotations;
    [[nodiscard]] bool DrawsFrame() const override { return true; }
    void Draw() override {
        const Vec3 p = watched->transform().position();
        positions.push_back({p.x, p.y});
        rotations.push_back(watched->transform().rotation());
    }
};

/// Moves its object in Update, as the dropper moves a hanging fruit.
struct Mover : Component {
    Vec2 to;
    void Update() override { transform().SetPosition(Vec3(to)); }
};

// Frame lengths that hold no step, one step or two, in no pattern.
constexpr float kFrames[] = {0.007f, 0.031f, 0.012f, 0.019f, 0.026f, 0.005f, 0.043f, 0.0143f, 0.0167f, 0.009f};

class Interpolation : public PhysicsScene {
protected:
    DrawProbe probe;
    void SetUp() override {
        PhysicsScene::SetUp();
        runtime.AddSystem(&probe);
    }
    void TearDown() override {
        runtime.RemoveSystem(&probe);
        PhysicsScene::TearDown();
    }
    /// A ball without gravity moving down at 1 m/s and turning at 90 degrees a second.
    GameObject* Coasting() {
        GameObject* ball = Ball("ball", {0, 0}, 20);
        auto* rb = ball->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(0);
        rb->SetVelocity({0, -1});
        rb->SetAngularVelocity(90);
        rb->SetDrag(0);
        rb->SetAngularDrag(0);
        probe.watched = ball;
        return ball;
    }
};

TEST_F(Interpolation, ABodyAtConstantSpeedIsDrawnWhereGameTimePutsItOverUnevenFrames) {
    Coasting();
    double t = 0;
    std::vector<double> times;
    for (int round = 0; round < 3; ++round)
        for (float dt : kFrames) {
            runtime.Frame(dt);
            t += dt;
            times.push_back(t);
        }
    ASSERT_EQ(probe.positions.size(), times.size());
    for (size_t i = 0; i < times.size(); ++i) {
        // Drawn one step behind game time, at the speed of the body: 100 units and 90 degrees a second.
        const double shown = times[i] < 0.02 ? 0 : times[i] - 0.02;
        EXPECT_NEAR(probe.positions[i].y, -100 * shown, 0.01) << "frame " << i << " at " << times[i] << " s";
        EXPECT_NEAR(probe.positions[i].x, 0, 1e-4);
        EXPECT_NEAR(probe.rotations[i], 90 * shown, 0.01) << "frame " << i;
    }
}

TEST_F(Interpolation, WithoutItTheSameFramesDrawTheBodyInJumps) {
    world->SetInterpolate(false);
    Coasting();
    double t = 0, worst = 0;
    for (float dt : kFrames) {
        runtime.Frame(dt);
        t += dt;
        worst = std::max(worst, std::fabs(probe.positions.back().y + 100 * std::max(0.0, t - 0.02)));
    }
    EXPECT_GT(worst, 0.5) << "stepped poses alone should lag behind game time by part of a step";
}

TEST_F(Interpolation, TheSimulationIsTheSameWithOrWithoutDrawnPoses) {
    // Two runs of a ball bouncing on a floor with another rolling into it, identical but for
    // interpolation; what game code reads (transforms after the frame, and in LateUpdate) must
    // match bit for bit.
    auto run = [&](bool interpolate, std::vector<float>& trace) {
        Runtime rt;
        auto w = PhysicsWorld::Create(rt);
        w->SetInterpolate(interpolate);
        DrawProbe p;
        rt.AddSystem(&p);
        GameObject* floor = rt.GetScene().CreateGameObject("floor");
        floor->transform().SetPosition({0, -200, 0});
        floor->AddComponent<BoxCollider2D>()->SetSize({1000, 20});
        GameObject* a = rt.GetScene().CreateGameObject("a");
        a->transform().SetPosition({0, 100, 0});
        a->AddComponent<Rigidbody2D>();
        a->AddComponent<CircleCollider2D>()->SetRadius(30);
        GameObject* b = rt.GetScene().CreateGameObject("b");
        b->transform().SetPosition({-300, -150, 0});
        b->AddComponent<Rigidbody2D>()->SetVelocity({3, 0});
        b->AddComponent<CircleCollider2D>()->SetRadius(25);
        p.watched = a;
        for (int i = 0; i < 200; ++i) {
            rt.Frame(kFrames[i % std::size(kFrames)]);
            for (GameObject* o : {a, b}) {
                const Vec3 pos = o->transform().position();
                trace.insert(trace.end(), {pos.x, pos.y, o->transform().rotation()});
            }
        }
        rt.RemoveSystem(&p);
    };
    std::vector<float> with, without;
    run(true, with);
    run(false, without);
    ASSERT_EQ(with.size(), without.size());
    for (size_t i = 0; i < with.size(); ++i) ASSERT_EQ(with[i], without[i]) << "value " << i;
}

TEST_F(Interpolation, ABodyThatCodeMovesAfterTheStepIsDrawnWhereCodePutIt) {
    GameObject* ball = Coasting();
    runtime.Frame(0.03f);  // one step; the ball moves
    auto* mover = ball->AddComponent<Mover>();
    mover->to = {40, 60};
    runtime.Frame(0.005f);  // no step: Update puts it at (40, 60)
    EXPECT_NEAR(probe.positions.back().x, 40, 1e-4);
    EXPECT_NEAR(probe.positions.back().y, 60, 1e-4);
}

}  // namespace
}  // namespace phystest
