#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/io/ComponentRegistry.h"
#include "engine/io/Template.h"
#include "engine/physics/PhysicsComponents.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace eng;
using phystest::PhysicsScene;
using phystest::Recorder;

namespace {

// Must equal the frame time used by Steps, since the expected distances below count one physics
// step per frame.
constexpr float kDt = 0.02f;

/// Box2D's semi-implicit Euler: after n steps from rest a body has fallen g·dt²·n(n+1)/2.
float FallAfter(int steps, float gravityScale) {
    // Velocity grows before the position moves in each step, so the steps add up as 1 + 2 + ... +
    // n. For 50 steps at scale 1 that is 9.81 × 0.0004 × 1275 = 5.003 m, or 500.3 canvas units.
    return 9.81f * gravityScale * kDt * kDt * static_cast<float>(steps * (steps + 1)) / 2.f * kCanvasUnitsPerMetre;
}

// One row of the fall test. The parent's transform must not affect the fall, which is measured in
// world space.
struct FallCase {
    const char* name;
    float gravityScale;
    Vec2 parentPos;
    float parentScale;
    float parentRotation;
};

}  // namespace

// --- motion and transforms ---------------------------------------------------------------------

TEST_F(PhysicsScene, BallFallsTheDistanceGravityGivesInCanvasUnits) {
    const FallCase cases[] = {
        {"top level", 1, {0, 0}, 1, 0},
        {"gravity scale 3 under a moved, scaled parent", 3, {120, 300}, 2, 0},
        {"gravity scale 0.5 under a rotated parent", 0.5f, {-40, 80}, 1, 90},
    };
    for (const FallCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* holder = scene().CreateGameObject("holder");
        holder->transform().SetLocalPosition({c.parentPos.x, c.parentPos.y, 0});
        holder->transform().SetLocalScale({c.parentScale, c.parentScale, 1});
        holder->transform().SetLocalRotation(c.parentRotation);
        // Ball sets a world position, so the holder's transform has to be in place first; the ball
        // then starts at the same offset in world units under a scaled or rotated parent.
        GameObject* ball = Ball("ball", {c.parentPos.x + 30, c.parentPos.y + 500}, 10, holder);
        ball->GetComponent<Rigidbody2D>()->SetGravityScale(c.gravityScale);

        Steps(50);
        const Vec3 p = ball->transform().position();
        EXPECT_NEAR(p.x, c.parentPos.x + 30, 1e-3f);
        EXPECT_NEAR(p.y, c.parentPos.y + 500 - FallAfter(50, c.gravityScale), 0.05f);
        // The object keeps its world rotation (no torque acts on it).
        EXPECT_NEAR(ball->transform().rotation(), c.parentRotation, 1e-3f);
        // Velocity stays in metres per second: at scale 3, one second of fall gives -29.43.
        EXPECT_NEAR(ball->GetComponent<Rigidbody2D>()->velocity().y, -9.81f * c.gravityScale * 50 * kDt, 1e-3f);
        // Takes the ball along with its parent, so the next row starts with an empty scene.
        DestroyImmediate(holder);
    }
}

TEST_F(PhysicsScene, BallComesToRestOnAStaticFloor) {
    Box("floor", {0, -10}, {700, 20});  // top at y = 0
    GameObject* ball = Ball("ball", {0, 200}, 25);
    Steps(150);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    EXPECT_NEAR(ball->transform().position().y, 25, 1.f);
    EXPECT_LT(rb->velocity().Length(), 0.01f);
    EXPECT_FALSE(rb->IsAwake());  // asleep after resting
    EXPECT_EQ(CountFor("ball", "floor"), 1u);
    EXPECT_EQ(CountFor("floor", "ball"), 1u);

    // Everything asleep: a velocity given wakes it, and the world steps again.
    const Vec3 rest = ball->transform().position();
    rb->SetVelocity({0, 2});
    Steps(1);
    EXPECT_GT(ball->transform().position().y, rest.y + 1);
    Steps(150);
    ASSERT_FALSE(rb->IsAwake());
    EXPECT_NEAR(ball->transform().position().y, rest.y, 1.f);

    // Put back where it lies (a drawn pose undone), it sleeps on; put elsewhere, it goes there awake.
    const Vec3 lies = ball->transform().position();
    ball->transform().SetPosition(lies);
    ball->transform().SetLocalRotation(ball->transform().localRotation());
    Steps(1);
    EXPECT_FALSE(rb->IsAwake());
    ball->transform().SetPosition({lies.x + 100, lies.y + 300, 0});
    Steps(1);
    EXPECT_TRUE(rb->IsAwake());
    EXPECT_NEAR(rb->position().x, lies.x + 100, 1e-3f);
    EXPECT_GT(rb->position().y, lies.y + 290);
}

TEST_F(PhysicsScene, ZeroGravityScaleKeepsAVelocitySetBeforeTheBodyExists) {
    GameObject* ball = Ball("ball", {0, 0}, 10);
    // Deactivating the object removes its body, so the setters below act on the component alone
    // and their values must be handed over when the body is made again.
    ball->SetActive(false);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    ASSERT_FALSE(rb->HasBody());
    rb->SetGravityScale(0);
    rb->SetVelocity({2.5f, -10});  // 10 m/s down is 1000 canvas units per second
    ball->SetActive(true);
    ASSERT_TRUE(rb->HasBody());
    Steps(10);
    // 10 steps are 0.2 s, so 2.5 m/s gives 0.5 m, which is 50 canvas units.
    EXPECT_NEAR(ball->transform().position().x, 50, 1e-3f);
    EXPECT_NEAR(ball->transform().position().y, -200, 1e-3f);
    EXPECT_EQ(rb->velocity(), (Vec2{2.5f, -10}));
}

TEST_F(PhysicsScene, CodeThatMovesATransformOrItsParentMovesTheBody) {
    GameObject* ball = Ball("ball", {0, 0}, 10);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetVelocity({3, 0});
    Steps(5);
    ball->transform().SetPosition({-200, 400, 0});
    Steps(1);
    // The step takes in the new position first and then moves the body by its velocity: -200 + 6 =
    // -194.
    EXPECT_NEAR(ball->transform().position().x, -200 + 3 * kDt * 100, 1e-3f);  // jumped, velocity kept
    EXPECT_NEAR(ball->transform().position().y, 400, 1e-3f);
    EXPECT_NEAR(rb->position().x, ball->transform().position().x, 1e-3f);

    // A fruit hanging under the dropper: the dropper moves, the body goes with it.
    GameObject* dropper = scene().CreateGameObject("dropper");
    dropper->transform().SetLocalPosition({0, 600, 0});
    GameObject* hanging = Ball("hanging", {0, 600}, 20, dropper);
    hanging->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    for (int i = 1; i <= 20; ++i) {
        dropper->transform().SetLocalPosition({7.f * static_cast<float>(i), 600, 0});
        Steps(1);
        ASSERT_NEAR(hanging->GetComponent<Rigidbody2D>()->position().x, 7.f * static_cast<float>(i), 1e-3f);
    }
    // Writing the body's position back must not build up an offset from the parent, which has
    // moved 140 units by now.
    EXPECT_NEAR(hanging->transform().localPosition().x, 0, 1e-3f);

    // A kinematic body moved by a tween each frame stays exactly where it is put.
    GameObject* slider = Ball("slider", {0, -300}, 10);
    slider->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Kinematic);
    for (int i = 0; i < 30; ++i) {
        slider->transform().SetPosition({static_cast<float>(i) * 3.f, -300, 0});
        // A frame of 1/70 s is shorter than the fixed step of 0.02 s, so some frames run no step
        // at all. The position set by code must hold in those frames too.
        runtime.Frame(1.f / 70);
    }
    // The last pass has i = 29, and 29 × 3 = 87.
    EXPECT_NEAR(slider->transform().position().x, 87, 1e-3f);
}

TEST_F(PhysicsScene, CollidersFollowTheirObjectsWorldScale) {
    Box("floor", {0, -10}, {700, 20});
    GameObject* holder = scene().CreateGameObject("holder");
    holder->transform().SetLocalScale({2, 2, 1});
    GameObject* ball = Ball("ball", {0, 100}, 20, holder);
    Steps(100);
    // Radius 20 under a parent scaled by 2 is 40 in the world; scaled by 3, as below, it is 60.
    EXPECT_NEAR(ball->transform().position().y, 40, 1.f);
    // Growing while it rests (a fruit's birth animation) lifts it and starts no new contact.
    holder->transform().SetLocalScale({3, 3, 1});
    Steps(100);
    EXPECT_NEAR(ball->transform().position().y, 60, 1.f);
    EXPECT_EQ(CountFor("ball", "floor"), 1u) << LogText();
    // Scale 0 keeps a tiny circle rather than none, and Box2D stays sound.
    ball->transform().SetLocalScale({0, 0, 1});
    Steps(50);
    EXPECT_NEAR(ball->transform().position().y, 0.5f, 1.f);
}

TEST_F(PhysicsScene, ColliderOnAChildIsAShapeOfTheParentsBody) {
    Box("floor", {0, -10}, {700, 20});
    GameObject* body = scene().CreateGameObject("body");
    body->transform().SetPosition({0, 300, 0});
    auto* rb = body->AddComponent<Rigidbody2D>();
    GameObject* foot = scene().CreateGameObject("foot", body);
    // The circle reaches 30 + 20 = 50 units below the body's origin, which is the height the body
    // comes to rest at.
    foot->transform().SetLocalPosition({0, -30, 0});
    foot->AddComponent<CircleCollider2D>()->SetRadius(20);
    foot->AddComponent<Recorder>()->log = &log;
    body->AddComponent<Recorder>()->log = &log;
    // The collider joins the body of its parent as soon as it is added, with no step needed.
    EXPECT_EQ(rb->attachedColliderCount(), 1u);
    EXPECT_EQ(foot->GetComponent<CircleCollider2D>()->attachedRigidbody(), rb);
    Steps(120);
    EXPECT_NEAR(body->transform().position().y, 50, 1.f);
    // Both the collider's object and the body's object hear of the contact.
    EXPECT_EQ(CountFor("foot", "floor"), 1u);
    EXPECT_EQ(CountFor("body", "floor"), 1u);
}

// --- notifications -------------------------------------------------------------------------------

TEST_F(PhysicsScene, TwoBallsThatMeetBothGetOneContactStartNamingTheOther) {
    GameObject* low = Ball("low", {0, 0}, 20);
    low->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    GameObject* high = Ball("high", {0, 100}, 20);
    high->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    high->GetComponent<Rigidbody2D>()->SetVelocity({0, -5});
    // The gap is 100 - 40 = 60 units and 5 m/s closes 10 units per step, so the balls meet after
    // about 6 of the 40 steps.
    Steps(40);
    ASSERT_EQ(CountFor("low", "high"), 1u) << LogText();
    ASSERT_EQ(CountFor("high", "low"), 1u) << LogText();
    for (const auto& e : log) {
        SCOPED_TRACE(e.receiver);
        const Collision2D& c = e.collision;
        // Two circles touch at a single point.
        ASSERT_EQ(c.contactCount, 1);
        // otherCollider belongs to the object that hears the call, while gameObject, rigidbody and
        // transform are those of the object it met.
        EXPECT_EQ(c.otherCollider->gameObject().GetName(), e.receiver);
        EXPECT_EQ(c.rigidbody, c.gameObject->GetComponent<Rigidbody2D>());
        EXPECT_EQ(c.transform, &c.gameObject->transform());
        EXPECT_NEAR(c.contacts[0].point.x, 0, 1e-3f);
        EXPECT_NEAR(c.contacts[0].point.y, 20, 5.f);  // between the two, where they touch
        // The normal points away from the other ball; the relative velocity is this minus other.
        const float sign = e.receiver == "low" ? -1.f : 1.f;
        EXPECT_NEAR(c.contacts[0].normal.y, sign, 1e-4f);
        // The low ball is at rest and the high one moves at -5, so low sees 0 - (-5) = 5 and high
        // sees -5 - 0 = -5.
        EXPECT_NEAR(c.relativeVelocity.y, e.receiver == "low" ? 5.f : -5.f, 1e-3f);
    }
}

TEST_F(PhysicsScene, TriggerEnterReachesBothSidesAndStopsNothing) {
    GameObject* line = Box("line", {0, 100}, {700, 4});
    line->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
    GameObject* ball = Ball("ball", {0, 300}, 20);
    Steps(60);
    EXPECT_EQ(CountFor("line", "ball"), 1u) << LogText();
    EXPECT_EQ(CountFor("ball", "line"), 1u) << LogText();
    for (const auto& e : log) EXPECT_TRUE(e.trigger);
    // 60 steps of free fall are about 718 units, from 300 to roughly -418; a ball stopped by the
    // line would have stayed above 100.
    EXPECT_LT(ball->transform().position().y, 0);  // passed through
}

TEST_F(PhysicsScene, IgnoredLayerPairsPassThroughWithoutNotifications) {
    GameObject* floor = Box("floor", {0, -10}, {700, 20});
    floor->SetLayer(9);
    GameObject* ghost = Ball("ghost", {-100, 100}, 20);
    ghost->SetLayer(8);
    GameObject* solid = Ball("solid", {100, 100}, 20);
    Physics2D::IgnoreLayerCollision(8, 9);
    // The pair was set as 8 and 9 and is read as 9 and 8: the matrix is symmetric.
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(9, 8));
    Steps(60);
    EXPECT_LT(ghost->transform().position().y, -100);
    EXPECT_NEAR(solid->transform().position().y, 20, 1.f);
    EXPECT_EQ(CountFor("ghost", "floor") + CountFor("floor", "ghost"), 0u);

    // A layer changed by code counts from the next step; so does a change of the matrix.
    solid->GetComponent<Rigidbody2D>()->SetVelocity({0, 1});
    solid->SetLayer(8);
    Steps(60);
    EXPECT_LT(solid->transform().position().y, -50);
    // Passing false lets the pair collide again, so a ball on layer 8 now lands on the floor.
    Physics2D::IgnoreLayerCollision(8, 9, false);
    GameObject* late = Ball("late", {0, 100}, 20);
    late->SetLayer(8);
    Steps(60);
    EXPECT_NEAR(late->transform().position().y, 20, 1.f);
}

namespace {

// What the handler does, to which of the two objects in the contact, and whether at once or at the
// end of the frame.
enum class Act { DestroyOtherNow, DeactivateOther, DestroySelfNow, DeactivateSelf, DestroyOtherAtFrameEnd };

/// On its first notification does something drastic, and notes it in the log as "!<name>".
struct Killer : Component {
    Act act = Act::DestroyOtherNow;
    std::vector<Recorder::Entry>* log = nullptr;
    bool done = false;
    void Hit(GameObject& other) {
        // The ball can get two contacts in one step; acting on the first alone leaves a single
        // mark in the log to search for.
        if (done) return;
        done = true;
        GameObject& victim = act == Act::DestroySelfNow || act == Act::DeactivateSelf ? gameObject() : other;
        // Logged before the act, because DestroyImmediate on its own object takes this component
        // away too. Nothing after the switch reads a member for the same reason.
        log->push_back({"!" + victim.GetName(), "", false, {}});
        switch (act) {
            case Act::DestroyOtherNow:
            case Act::DestroySelfNow: DestroyImmediate(&victim); break;
            case Act::DeactivateOther:
            case Act::DeactivateSelf: victim.SetActive(false); break;
            case Act::DestroyOtherAtFrameEnd: Destroy(&victim); break;
        }
    }
    void OnCollisionEnter2D(const Collision2D& c) override { Hit(*c.gameObject); }
};

}  // namespace

TEST_F(PhysicsScene, HandlersThatKillOrHideObjectsStopLaterNotificationsToThem) {
    const Act acts[] = {Act::DestroyOtherNow, Act::DeactivateOther, Act::DestroySelfNow, Act::DeactivateSelf,
                        Act::DestroyOtherAtFrameEnd};
    for (Act act : acts) {
        SCOPED_TRACE(static_cast<int>(act));
        log.clear();
        // The ball lands on the seam of two boxes: two contacts begin in the same step.
        GameObject* left = Box("left", {-50, 0}, {100, 20});
        GameObject* right = Box("right", {50, 0}, {100, 20});
        GameObject* ball = scene().CreateGameObject("ball");
        ball->transform().SetPosition({0, 60, 0});
        auto* killer = ball->AddComponent<Killer>();  // before the recorder: a dead ball hears nothing more
        killer->act = act;
        killer->log = &log;
        ball->AddComponent<Rigidbody2D>();
        ball->AddComponent<CircleCollider2D>()->SetRadius(20);
        ball->AddComponent<Recorder>()->log = &log;
        // A handle turns false when its object is destroyed, while the raw pointers above would
        // dangle after the kill.
        const Handle<GameObject> handles[] = {left, right, ball};
        Steps(30);

        // The log's size stands for "no kill found" until the loop meets an entry marked with "!".
        size_t kill = log.size();
        std::string victim;
        for (size_t i = 0; i < log.size(); ++i)
            if (log[i].receiver[0] == '!') {
                kill = i;
                victim = log[i].receiver.substr(1);
            }
        // Without a kill the search below would have nothing to look at and would pass for no
        // reason.
        ASSERT_LT(kill, log.size()) << LogText();
        bool victimHeardAfter = false;
        // The victim counts on either side of an entry: it must not be told of a contact, nor be
        // named in a call to another object.
        for (size_t i = kill + 1; i < log.size(); ++i)
            victimHeardAfter = victimHeardAfter || log[i].receiver == victim || log[i].other == victim;
        if (act == Act::DestroyOtherAtFrameEnd) {
            // Destroy waits for the end of the frame: the box still has its own call of that step
            // (two fruits merging rely on it).
            EXPECT_EQ(CountFor(victim, "ball"), 1u) << LogText();
        } else {
            EXPECT_FALSE(victimHeardAfter) << LogText();
        }
        // Deactivated objects still exist and have to go as well, so that the next act starts with
        // an empty scene.
        for (const Handle<GameObject>& h : handles)
            if (h) DestroyImmediate(h.Get());
    }
}

TEST_F(PhysicsScene, NotificationsComeInTheSameOrderEveryRun) {
    // Builds a runtime, world and scene from nothing and returns the notifications as one string,
    // so that two runs share no objects and can be compared with a single check.
    auto run = [] {
        Runtime rt;
        auto w = PhysicsWorld::Create(rt);
        std::vector<Recorder::Entry> events;
        auto make = [&](const std::string& name, Vec2 p, Vec2 size, bool dynamic) {
            GameObject* go = rt.GetScene().CreateGameObject(name);
            go->transform().SetPosition(Vec3(p));
            if (dynamic) {
                go->AddComponent<Rigidbody2D>();
                // A ball takes its radius from size.x, and size.y is unused.
                go->AddComponent<CircleCollider2D>()->SetRadius(size.x);
            } else {
                go->AddComponent<BoxCollider2D>()->SetSize(size);
            }
            go->AddComponent<Recorder>()->log = &events;
        };
        make("floor", {0, -10}, {700, 20}, false);
        make("wallL", {-360, 300}, {20, 700}, false);
        make("wallR", {360, 300}, {20, 700}, false);
        // Neighbours mostly overlap from the start: b0 and b1 are about 24.7 units apart with
        // radii 15 and 20. Many contacts therefore begin in the same step, where an unstable order
        // would show.
        for (int i = 0; i < 30; ++i)
            make(std::string(1, 'b').append(std::to_string(i)), {-300.f + 21.f * static_cast<float>(i), 100.f + 13.f * static_cast<float>(i % 7)},
                 {15.f + static_cast<float>(i % 4) * 5.f, 0}, true);
        for (int i = 0; i < 200; ++i) rt.Frame(0.02f);
        std::string text;
        for (const auto& e : events) text += e.receiver + "<-" + e.other + ";";
        return text;
    };
    const std::string first = run();
    // Two empty logs would compare equal too, so the run has to have produced a good number of
    // entries.
    EXPECT_GT(first.size(), 100u);
    EXPECT_EQ(first, run());
}

// --- life cycle ----------------------------------------------------------------------------------

TEST_F(PhysicsScene, BodiesComeAndGoWithTheirObjectsAndComponents) {
    Box("floor", {0, -10}, {700, 20});
    GameObject* ball = Ball("ball", {0, 100}, 20);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    auto* circle = ball->GetComponent<CircleCollider2D>();
    // The floor has no Rigidbody2D, yet its collider needs a static body, which counts like the
    // ball's.
    EXPECT_EQ(world->BodyCount(), 2u);

    ball->SetActive(false);
    EXPECT_FALSE(rb->HasBody());
    EXPECT_FALSE(circle->HasShapes());
    EXPECT_EQ(world->BodyCount(), 1u);
    ball->transform().SetPosition({200, 300, 0});
    ball->SetActive(true);
    // The object was moved while it had no body; the new body starts where the transform is now,
    // not where the old one was removed.
    EXPECT_NEAR(rb->position().x, 200, 1e-3f);

    // A fruit waiting under the dropper: collider off, it falls through the floor.
    circle->SetEnabled(false);
    Steps(40);
    EXPECT_LT(ball->transform().position().y, 0);
    EXPECT_EQ(CountFor("ball", "floor"), 0u);
    ball->transform().SetPosition({0, 100, 0});
    // The fall of 0.8 s has built up about 7.8 m/s, which moving the transform does not take away.
    rb->SetVelocity({0, 0});
    circle->SetEnabled(true);
    Steps(80);
    EXPECT_NEAR(ball->transform().position().y, 20, 1.f);

    // Without its body the collider is a static one of its own; with it again, dynamic.
    rb->SetEnabled(false);
    // With the Rigidbody2D off, the collider moves to a static body of its own and keeps its
    // shape.
    Steps(1);
    EXPECT_TRUE(circle->HasShapes());
    EXPECT_EQ(circle->attachedRigidbody(), nullptr);
    rb->SetEnabled(true);
    // The collider goes back to the Rigidbody2D at once, before another step runs.
    EXPECT_EQ(circle->attachedRigidbody(), rb);

    DestroyImmediate(circle);
    EXPECT_EQ(rb->attachedColliderCount(), 0u);
    DestroyImmediate(ball);
    EXPECT_EQ(world->BodyCount(), 1u);

    // A merge takes away the lower of two fruits: the one asleep on it must fall, not hang.
    GameObject* lower = Ball("lower", {0, 20}, 20);
    // Placed one unit above its resting height of 60, so the two balls settle into a stack instead
    // of starting with an overlap.
    GameObject* upper = Ball("upper", {0, 61}, 20);
    Steps(100);
    // The case depends on the upper ball being asleep: an awake one would fall anyway and prove
    // nothing about waking.
    ASSERT_FALSE(upper->GetComponent<Rigidbody2D>()->IsAwake());
    ASSERT_NEAR(upper->transform().position().y, 60, 0.2f);
    // Destroy acts at the end of the frame, so the first of the 30 steps still has the lower ball
    // in place. The rest are ample for a drop of about 40 units.
    Destroy(lower);
    Steps(30);
    EXPECT_NEAR(upper->transform().position().y, 20.5f, 0.2f);
}

TEST_F(PhysicsScene, WorldMadeLaterTakesExistingBodiesAndGoingFirstLeavesThemSound) {
    // Ends the fixture's world so that the objects below are created with none to join.
    world.reset();
    GameObject* ball = Ball("ball", {0, 100}, 20);
    Box("floor", {0, -10}, {700, 20});
    EXPECT_FALSE(ball->GetComponent<Rigidbody2D>()->HasBody());
    // With no world yet, the component keeps the velocity until a body exists.
    ball->GetComponent<Rigidbody2D>()->SetVelocity({0, -1});
    // A new world finds the components already in the scene and makes their bodies at once, before
    // a frame has run.
    world = PhysicsWorld::Create(runtime);
    EXPECT_EQ(PhysicsWorld::Current(), world.get());
    EXPECT_EQ(world->BodyCount(), 2u);
    Steps(80);
    EXPECT_NEAR(ball->transform().position().y, 20, 1.f);
    world.reset();
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    EXPECT_FALSE(ball->GetComponent<Rigidbody2D>()->HasBody());
    Steps(3);  // no world: nothing moves, nothing breaks
    // The components have outlived the world they were in, so destroying them must not reach back
    // into it.
    DestroyImmediate(ball);
}

// The fixture destroys its world before its runtime, as members go in reverse order of
// declaration. This case takes the opposite order.
TEST(PhysicsWorldLife, AWorldMayOutliveItsRuntime) {
    auto runtime = std::make_unique<Runtime>();
    auto world = PhysicsWorld::Create(*runtime);
    GameObject* ball = runtime->GetScene().CreateGameObject("ball");
    ball->AddComponent<Rigidbody2D>();
    ball->AddComponent<CircleCollider2D>();
    runtime->Frame(0.02f);
    // The collider shares the ball's body, so the two components count as one.
    EXPECT_EQ(world->BodyCount(), 1u);
    runtime.reset();  // the scene goes, and with it the body
    EXPECT_EQ(world->BodyCount(), 0u);
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    Runtime next;  // a new runtime, perhaps at the same address, is not the old world's
    EXPECT_EQ(PhysicsWorld::Current(), nullptr);
    // The old world goes while another runtime is alive, and the frame after it must run without
    // calling into that world.
    world.reset();
    next.Frame(0.02f);
}

TEST_F(PhysicsScene, CopiesAndTemplatesGetBodiesOfTheirOwn) {
    // The template below names its components by type, so those names have to be registered before
    // it is read.
    RegisterPhysicsComponents();
    Box("floor", {0, -10}, {700, 20});
    GameObject* ball = Ball("ball", {0, 100}, 20);
    ball->GetComponent<Rigidbody2D>()->SetMass(4);
    GameObject* copy = Instantiate(*ball, nullptr, true);
    ASSERT_NE(copy, nullptr);
    // The copy would otherwise share the original's place; 100 units apart, the two balls of
    // radius 20 land without touching.
    copy->transform().SetPosition({100, 100, 0});
    auto* rb = copy->GetComponent<Rigidbody2D>();
    ASSERT_NE(rb, nullptr);
    EXPECT_TRUE(rb->HasBody());
    // The mass set on the original carries over, though the copy has a body of its own.
    EXPECT_FLOAT_EQ(rb->mass(), 4);
    EXPECT_NEAR(copy->GetComponent<CircleCollider2D>()->radius(), 20, 1e-6f);

    auto tmpl = Template::FromJson(R"({"name": "fruit", "pos": [-100, 200], "components": [
        {"type": "Rigidbody2D", "gravityScale": 0.98, "mass": 6, "bodyType": "dynamic", "freezeRotation": "yes"},
        {"type": "CircleCollider2D", "radius": 30, "offset": [0, 5], "isTrigger": false}]})",
                                   "test/fruit");
    ASSERT_NE(tmpl, nullptr);
    GameObject* fruit = Instantiate(*tmpl);
    ASSERT_NE(fruit, nullptr);
    auto* frb = fruit->GetComponent<Rigidbody2D>();
    EXPECT_TRUE(frb->HasBody());
    EXPECT_FLOAT_EQ(frb->gravityScale(), 0.98f);
    EXPECT_FLOAT_EQ(frb->mass(), 6);
    EXPECT_FALSE(frb->freezeRotation());  // a bad value is kept out, and said
    bool warned = false;
    // Searches the whole log, because lines about other things may be there as well.
    for (const auto& l : logLines) warned = warned || l.find("freezeRotation") != std::string::npos;
    EXPECT_TRUE(warned);
    Steps(100);
    EXPECT_NEAR(fruit->transform().position().y, 25, 1.f);  // radius 30 with the circle 5 above the pivot
    EXPECT_NEAR(ball->transform().position().y, 20, 1.f);
    EXPECT_NEAR(copy->transform().position().y, 20, 1.f);
}

// Box2D works through bodies and contacts in the order it made them, and its broad-phase tree keeps
// the shape of everything it held: a world that has lived through a pile steps a new one
// differently. Rebuilt (as each game start does), it steps the new pile exactly as a new world.
TEST(PhysicsWorldRebuild, ARebuiltWorldStepsANewPileAsANewWorldDoes) {
    auto run = [](bool history) {
        Runtime rt;
        auto w = PhysicsWorld::Create(rt);
        Scene& scene = rt.GetScene();
        auto make = [&](const std::string& name, Vec2 p, Vec2 size, bool dynamic) {
            GameObject* go = scene.CreateGameObject(name);
            go->transform().SetPosition(Vec3(p));
            if (dynamic) {
                go->AddComponent<Rigidbody2D>();
                go->AddComponent<CircleCollider2D>()->SetRadius(size.x);
            } else {
                go->AddComponent<BoxCollider2D>()->SetSize(size);
            }
            return go;
        };
        make("floor", {0, -10}, {700, 20}, false);
        make("wallL", {-360, 300}, {20, 700}, false);
        make("wallR", {360, 300}, {20, 700}, false);
        if (history) {
            std::vector<GameObject*> old;
            for (int i = 0; i < 25; ++i)
                old.push_back(make("old", {-280.f + 23.f * static_cast<float>(i), 120.f + 17.f * static_cast<float>(i % 5)},
                                   {12.f + static_cast<float>(i % 3) * 6.f, 0}, true));
            for (int i = 0; i < 150; ++i) rt.Frame(0.02f);
            // Gone at the end of the frame the rebuild is asked in, as a restart leaves the old pile.
            for (GameObject* go : old) Destroy(go);
        }
        w->Rebuild();
        GameObject* thrown = make("thrown", {0, 600}, {10, 0}, true);
        thrown->GetComponent<Rigidbody2D>()->SetVelocity({3, 0});
        rt.Frame(0.02f);
        EXPECT_EQ(w->BodyCount(), 4u) << "only the walls and the new ball have bodies";
        EXPECT_NEAR(thrown->GetComponent<Rigidbody2D>()->velocity().x, 3, 1e-4f) << "a velocity outlives the rebuild";
        std::vector<GameObject*> pile;
        for (int i = 0; i < 30; ++i)
            pile.push_back(make("b", {-300.f + 21.f * static_cast<float>(i), 100.f + 13.f * static_cast<float>(i % 7)},
                                {15.f + static_cast<float>(i % 4) * 5.f, 0}, true));
        for (int i = 0; i < 250; ++i) rt.Frame(0.02f);
        std::vector<Vec2> at;
        for (GameObject* go : pile) at.push_back(go->transform().position().XY());
        return at;
    };
    const std::vector<Vec2> fresh = run(false), after = run(true);
    ASSERT_EQ(fresh.size(), after.size());
    for (size_t i = 0; i < fresh.size(); ++i) {
        EXPECT_EQ(fresh[i].x, after[i].x) << "ball " << i;
        EXPECT_EQ(fresh[i].y, after[i].y) << "ball " << i;
    }
}
