#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "tests/engine/physics/PhysicsScene.h"

using namespace eng;
using phystest::PhysicsScene;

using Collider2DTest = PhysicsScene;

namespace {
struct RestCase {
    const char* name;
    std::function<void(GameObject*)> shape;
    float restY;  ///< where the object's pivot comes to rest on a box floor at y = 0
};
}  // namespace

TEST_F(Collider2DTest, EachShapeRestsOnTheFloorAtItsOwnHeight) {
    // Box2D's skin of 1 canvas unit around polygons, less the 0.5 units of overlap it allows, lifts
    // a shape 0.5 above a box floor, and a polygon on it 1.5.
    const RestCase cases[] = {
        {"circle", [](GameObject* go) { go->AddComponent<CircleCollider2D>()->SetRadius(20); }, 20.5f},
        {"circle with offset",
         [](GameObject* go) {
             auto* c = go->AddComponent<CircleCollider2D>();
             c->SetRadius(20);
             c->SetOffset({0, 10});
         },
         10.5f},
        {"box", [](GameObject* go) { go->AddComponent<BoxCollider2D>()->SetSize({40, 30}); }, 16.5f},
        {"triangle", [](GameObject* go) { go->AddComponent<PolygonCollider2D>()->SetPoints({{-20, -10}, {0, 30}, {20, -10}}); },
         11.5f},
        {"box of size 0 keeps a tiny circle", [](GameObject* go) { go->AddComponent<BoxCollider2D>()->SetSize({0, 0}); }, 1.f},
    };
    Box("floor", {0, -10}, {700, 20});
    for (const RestCase& c : cases) {
        SCOPED_TRACE(c.name);
        GameObject* go = scene().CreateGameObject(c.name);
        go->transform().SetPosition({0, 100, 0});
        go->AddComponent<Rigidbody2D>()->SetFreezeRotation(true);
        c.shape(go);
        Steps(100);
        EXPECT_NEAR(go->transform().position().y, c.restY, 0.1f);
        DestroyImmediate(go);
    }
}

TEST_F(Collider2DTest, ConcavePolygonHoldsABallInItsNotch) {
    // A static U: its inner floor is at y = 10, its arms reach y = 50.
    GameObject* cup = scene().CreateGameObject("cup");
    cup->AddComponent<PolygonCollider2D>()->SetPoints(
        {{-60, -10}, {60, -10}, {60, 50}, {40, 50}, {40, 10}, {-40, 10}, {-40, 50}, {-60, 50}});
    GameObject* ball = Ball("ball", {0, 200}, 15);
    Steps(100);
    EXPECT_NEAR(ball->transform().position().y, 25.5f, 0.1f);
    EXPECT_NEAR(ball->transform().position().x, 0, 0.1f);
    EXPECT_TRUE(logLines.empty());

    // An outline that crosses itself collides as far as it can be cut, and says so once.
    auto* bow = scene().CreateGameObject("bow")->AddComponent<PolygonCollider2D>();
    bow->SetPoints({{0, 0}, {100, 100}, {100, 0}, {0, 100}, {-50, 50}});
    Steps(2);
    bow->SetOffset({1, 0});
    Steps(2);
    EXPECT_EQ(logLines.size(), 1u);
}

TEST_F(Collider2DTest, EdgesAreSolidFromBothSides) {
    GameObject* edge = scene().CreateGameObject("edge");
    edge->AddComponent<EdgeCollider2D>()->SetPoints({{-300, 0}, {0, 0}, {300, 0}});
    GameObject* above = Ball("above", {-100, 100}, 20);
    GameObject* below = Ball("below", {100, -100}, 20);
    below->GetComponent<Rigidbody2D>()->SetGravityScale(0);
    below->GetComponent<Rigidbody2D>()->SetVelocity({0, 3});
    Steps(100);
    EXPECT_NEAR(above->transform().position().y, 20.5f, 0.1f);
    EXPECT_LT(below->transform().position().y, -19);
    // Points closer than Box2D can tell apart, and flat polygons, give no shape; nothing breaks.
    auto* dot = scene().CreateGameObject("dot")->AddComponent<EdgeCollider2D>();
    dot->SetPoints({{5, 5}, {5, 5}});
    auto* flat = scene().CreateGameObject("flat")->AddComponent<PolygonCollider2D>();
    flat->SetPoints({{-20, 0}, {0, 0}, {20, 0}});
    Steps(2);
    EXPECT_FALSE(dot->HasShapes());
    EXPECT_FALSE(flat->HasShapes());
}

TEST_F(Collider2DTest, TurningAFloorIntoATriggerLetsTheBallDrop) {
    GameObject* floor = Box("floor", {0, -10}, {700, 20});
    GameObject* ball = Ball("ball", {0, 100}, 20);
    Steps(80);
    ASSERT_NEAR(ball->transform().position().y, 20.5f, 0.1f);
    ASSERT_FALSE(ball->GetComponent<Rigidbody2D>()->IsAwake());
    floor->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
    Steps(30);
    EXPECT_LT(ball->transform().position().y, -20);
    floor->GetComponent<BoxCollider2D>()->SetIsTrigger(false);
    // A static collider moved by code takes its shape along.
    floor->transform().SetPosition({0, -300, 0});
    Steps(100);
    EXPECT_NEAR(ball->transform().position().y, -290 + 20.5f, 0.1f);
}
