/*
 * Checks how physics materials are read from JSON, how colliders take them on, and that their
 * values change what bodies do. The first cases read friction and bounciness back and expect a log
 * line for whatever was clamped, defaulted or not found. The last one runs the simulation and
 * judges the values by how high a ball bounces and how fast a box slides.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "engine/physics/PhysicsMaterial2D.h"
#include "tests/engine/physics/PhysicsScene.h"

using namespace eng;
using phystest::PhysicsScene;

using PhysicsMaterial2DTest = PhysicsScene;

TEST_F(PhysicsMaterial2DTest, LoadsFromMaterialResources) {
    // The "//" key is taken as a remark: the load is expected to log nothing about it.
    WriteResource("Material/Watermelon_mid.json", R"({"friction": 0.25, "bounciness": 0.15, "//": "tuned by eye"})");
    auto m = Resources::Load<PhysicsMaterial2D>("Material/Watermelon_mid");
    ASSERT_NE(m, nullptr);
    EXPECT_FLOAT_EQ(m->friction, 0.25f);
    EXPECT_FLOAT_EQ(m->bounciness, 0.15f);
    EXPECT_EQ(m->ResourcePath(), "Material/Watermelon_mid");
    EXPECT_TRUE(logLines.empty());

    auto* c = Ball("ball", {0, 0}, 10)->GetComponent<CircleCollider2D>();
    EXPECT_TRUE(c->SetMaterial("Material/Watermelon_mid"));
    EXPECT_FLOAT_EQ(c->friction(), 0.25f);
    // A missing one: the default material and one line saying so.
    EXPECT_FALSE(c->SetMaterial("Material/Nope"));
    // A failed load drops the material set before instead of keeping it, so friction goes from
    // 0.25 back to the default.
    EXPECT_EQ(c->sharedMaterial(), nullptr);
    EXPECT_FLOAT_EQ(c->friction(), PhysicsMaterial2D::kDefaultFriction);
    EXPECT_FLOAT_EQ(c->bounciness(), PhysicsMaterial2D::kDefaultBounciness);
    ASSERT_EQ(logLines.size(), 1u);
    EXPECT_NE(logLines[0].find("Material/Nope"), std::string::npos) << logLines[0];
    EXPECT_NE(logLines[0].find("default"), std::string::npos) << logLines[0];
}

TEST_F(PhysicsMaterial2DTest, BadValuesAreClampedOrDefaultedAndSaid) {
    struct Case {
        const char* text;
        bool loads;
        float friction, bounciness;
    };
    // A value of the wrong type or null falls back to its default (0.4 friction, 0 bounciness), a
    // number out of range is clamped to it (-1 to 0, 2 to 1), and text that is no JSON object
    // gives no material.
    const Case cases[] = {
        {R"({"friction": "high", "bounciness": 0.5})", true, 0.4f, 0.5f},
        {R"({"friction": -1, "bounciness": 2})", true, 0.f, 1.f},
        {R"({"friction": 0.1, "bounciness": null})", true, 0.1f, 0.f},
        {R"([0.1, 0.2])", false, 0, 0},
        {R"({"friction": 0.1,)", false, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        logLines.clear();
        auto m = PhysicsMaterial2D::FromJson(c.text, "Material/Test");
        ASSERT_EQ(m != nullptr, c.loads);
        EXPECT_FALSE(logLines.empty());
        for (const auto& line : logLines) EXPECT_NE(line.find("Material/Test"), std::string::npos) << line;
        // The rejected rows have no values to compare.
        if (!m) continue;
        EXPECT_FLOAT_EQ(m->friction, c.friction);
        EXPECT_FLOAT_EQ(m->bounciness, c.bounciness);
    }
}

namespace {
std::shared_ptr<PhysicsMaterial2D> Material(float friction, float bounciness) {
    auto m = std::make_shared<PhysicsMaterial2D>();
    m->friction = friction;
    m->bounciness = bounciness;
    return m;
}
}  // namespace

TEST_F(PhysicsMaterial2DTest, BouncinessAndFrictionReachBox2D) {
    GameObject* floor = Box("floor", {0, -10}, {2000, 20});
    floor->GetComponent<BoxCollider2D>()->SetSharedMaterial(Material(1, 0));

    // Bounciness: the bouncier of the two counts.
    float peaks[2] = {0, 0};
    for (int i = 0; i < 2; ++i) {
        GameObject* ball = Ball("ball" + std::to_string(i), {-300.f + 600.f * static_cast<float>(i), 200}, 20);
        ball->GetComponent<CircleCollider2D>()->SetSharedMaterial(Material(0.4f, i == 0 ? 1.f : 0.f));
        bool landed = false;
        // A fall of 180 units takes about 0.6 s, or 30 steps, so 100 steps cover the landing and
        // the whole first rebound.
        for (int s = 0; s < 100; ++s) {
            Steps(1);
            // The peak counts from the first contact on, otherwise the starting height of 200
            // would be taken for a bounce.
            landed = landed || !log.empty();
            if (landed) peaks[i] = std::max(peaks[i], ball->transform().position().y);
        }
        // An entry left from the first ball would make the second count as landed from its first
        // step.
        log.clear();
        DestroyImmediate(ball);
    }
    EXPECT_GT(peaks[0], 170);  // back up almost to where it fell from
    EXPECT_LT(peaks[1], 25);

    // Friction: a box sliding on the floor, its material changed while it slides.
    GameObject* box = scene().CreateGameObject("box");
    box->transform().SetPosition({-800, 10, 0});
    auto* rb = box->AddComponent<Rigidbody2D>();
    // Without this, friction at the bottom edge could tip the box over instead of just slowing it.
    rb->SetFreezeRotation(true);
    auto* shape = box->AddComponent<BoxCollider2D>();
    shape->SetSize({20, 20});
    shape->SetSharedMaterial(Material(0, 0));
    Steps(5);
    rb->SetVelocity({3, 0});
    Steps(25);
    EXPECT_NEAR(rb->velocity().x, 3, 1e-3f);  // sqrt(0 × 1): no friction
    // The new friction must reach a contact that already exists, as the box does not leave the
    // floor between the two materials.
    shape->SetSharedMaterial(Material(1, 0));
    Steps(25);
    EXPECT_NEAR(rb->velocity().x, 0, 1e-3f);  // about 9.81 m/s² of braking stops it in 0.3 s
}
