/*
 * Drives 2D physics bodies through a scene fixture and checks mass, body type, rotation and force
 * handling against numbers worked out by hand. A test makes balls with Ball, sets up their
 * Rigidbody2D, advances time with Steps and reads back velocities or the transform. A step is 0.02
 * s, so 50 steps make one second. Refused values are counted through the fixture's logLines.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "tests/engine/physics/PhysicsScene.h"

using namespace eng;
using phystest::PhysicsScene;

using Rigidbody2DTest = PhysicsScene;

TEST_F(Rigidbody2DTest, MassIsWhatItIsSetToWhateverTheColliderSize) {
    for (float radius : {10.f, 80.f}) {
        SCOPED_TRACE(radius);
        GameObject* ball = Ball("ball", {0, 0}, radius);
        auto* rb = ball->GetComponent<Rigidbody2D>();
        rb->SetGravityScale(0);
        rb->SetMass(2 * 3);  // a level-3 fruit: 2 kg per level
        rb->AddForce({12, 0}, ForceMode2D::Impulse);
        EXPECT_NEAR(rb->velocity().x, 2, 1e-4f);  // 12 N·s on 6 kg
        // Growing the collider later keeps the mass.
        ball->GetComponent<CircleCollider2D>()->SetRadius(radius * 2);
        // A step runs between the resize and the second push, so a mass recomputed from the
        // fourfold area would show: the speed would not rise by another 12 / 6 = 2.
        Steps(1);
        rb->AddForce({12, 0}, ForceMode2D::Impulse);
        EXPECT_NEAR(rb->velocity().x, 4, 1e-4f);
        DestroyImmediate(ball);
    }
    GameObject* ball = Ball("bad", {0, 0}, 10);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetMass(0);
    rb->SetMass(-3);
    // Zero and negative masses are refused with one log line each, and the ball keeps the mass it
    // had.
    EXPECT_FLOAT_EQ(rb->mass(), 1);
    EXPECT_EQ(logLines.size(), 2u);
}

TEST_F(Rigidbody2DTest, BodyTypesAndSimulationSwitch) {
    GameObject* kinematic = Ball("kinematic", {0, 0}, 10);
    auto* k = kinematic->GetComponent<Rigidbody2D>();
    k->SetBodyType(RigidbodyType2D::Kinematic);
    k->SetVelocity({1, 0});
    GameObject* fixed = Ball("static", {0, 300}, 10);
    fixed->GetComponent<Rigidbody2D>()->SetBodyType(RigidbodyType2D::Static);
    GameObject* paused = Ball("paused", {300, 300}, 10);
    auto* p = paused->GetComponent<Rigidbody2D>();
    p->SetSimulated(false);
    Steps(50);
    // A speed of 1 over 50 x 0.02 s gives 100 scene units, so transforms count 100 to a physics
    // metre.
    EXPECT_NEAR(kinematic->transform().position().x, 100, 1e-2f);  // no gravity, its own speed
    EXPECT_NEAR(kinematic->transform().position().y, 0, 1e-4f);
    EXPECT_EQ(fixed->transform().position(), (Vec3{0, 300, 0}));
    EXPECT_EQ(paused->transform().position(), (Vec3{300, 300, 0}));
    // Off, it still follows its transform; on again, it falls from there.
    paused->transform().SetPosition({200, 200, 0});
    Steps(1);
    EXPECT_NEAR(p->position().x, 200, 1e-3f);
    p->SetSimulated(true);
    Steps(10);
    EXPECT_LT(paused->transform().position().y, 195);
}

TEST_F(Rigidbody2DTest, FreezeRotationKeepsTheObjectUpright) {
    GameObject* spinner = Ball("spinner", {0, 0}, 10);
    auto* rb = spinner->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetAngularDrag(0);
    rb->SetAngularVelocity(90);
    Steps(50);
    EXPECT_NEAR(spinner->transform().rotation(), 90, 0.01f);
    EXPECT_NEAR(rb->angularVelocity(), 90, 1e-3f);
    rb->SetFreezeRotation(true);
    // The freeze comes after a turn of 90 degrees/s x 1 s = 90 degrees, so it must hold that
    // angle, not return to 0, and must swallow a speed set afterwards.
    rb->SetAngularVelocity(90);
    Steps(50);
    EXPECT_NEAR(spinner->transform().rotation(), 90, 0.01f);
    EXPECT_EQ(rb->angularVelocity(), 0);
}

TEST_F(Rigidbody2DTest, ForcesAndBadValues) {
    GameObject* ball = Ball("ball", {0, 0}, 10);
    auto* rb = ball->GetComponent<Rigidbody2D>();
    rb->SetGravityScale(0);
    rb->SetMass(2);
    rb->AddForce({0, 100});  // 100 N for one step of 0.02 s on 2 kg
    Steps(1);
    EXPECT_NEAR(rb->velocity().y, 1, 1e-4f);
    Steps(1);
    EXPECT_NEAR(rb->velocity().y, 1, 1e-4f);  // a force lasts one step
    const float nan = std::nanf("");
    rb->SetVelocity({nan, 0});
    rb->SetGravityScale(nan);
    rb->AddForce({0, nan});
    // The three NaN calls leave the earlier values alone and log one line each. A NaN let through
    // would fail this check, as no comparison with NaN holds.
    EXPECT_NEAR(rb->velocity().y, 1, 1e-4f);
    EXPECT_FLOAT_EQ(rb->gravityScale(), 0);
    EXPECT_EQ(logLines.size(), 3u);
    Steps(2);
    EXPECT_TRUE(std::isfinite(ball->transform().position().y));
}
