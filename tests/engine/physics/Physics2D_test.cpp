/*
 * Checks the static side of physics: layer names and masks, the matrix of ignored layer pairs,
 * settings read from JSON, raycasts and gravity. The fixture cases run with a live runtime and
 * world, while a log sink gathers warnings into logLines, so the number of lines is part of the
 * expected result. Names, ignored pairs and query flags are static state, which is why one case
 * without the fixture checks that ending the runtime resets them.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "tests/engine/physics/PhysicsScene.h"

using namespace eng;
using phystest::PhysicsScene;

using Physics2DTest = PhysicsScene;

TEST_F(Physics2DTest, LayersByNameAndNumber) {
    EXPECT_EQ(LayerMask::NameToLayer("Default"), 0);
    EXPECT_EQ(LayerMask::NameToLayer("UI"), 5);
    EXPECT_EQ(LayerMask::NameToLayer("Lose"), -1);
    LayerMask::SetLayerName(10, "Collider");
    LayerMask::SetLayerName(11, "Lose");
    EXPECT_EQ(LayerMask::NameToLayer("Lose"), 11);
    EXPECT_EQ(LayerMask::LayerToName(10), "Collider");
    // Each name adds the bit of its number, so layers 10, 11 and 0 give 1024 + 2048 + 1 = 3073.
    EXPECT_EQ(LayerMask::GetMask({"Collider", "Lose", "Default"}), (1u << 10) | (1u << 11) | 1u);
    EXPECT_TRUE(logLines.empty());

    // Unknown names and numbers out of range are refused with a line each (once per name).
    EXPECT_EQ(LayerMask::GetMask({"Nope", "Lose", "Nope"}), 1u << 11);
    LayerMask::SetLayerName(32, "Far");
    Physics2D::IgnoreLayerCollision(-1, 3);
    EXPECT_EQ(LayerMask::LayerToName(32), "");
    // One line for "Nope" despite its two uses, one for layer 32 and one for layer -1; reading the
    // name of layer 32 gives an empty string and adds no line.
    EXPECT_EQ(logLines.size(), 3u);
}

TEST_F(Physics2DTest, SettingsFileNamesLayersAndIgnoresPairs) {
    // Good entries sit among bad ones: a bad entry costs one line and leaves the rest of the file
    // in force. A pair may give its layers by name or by number.
    WriteResource("Settings/Physics2D.json", R"({
        "layers": {"9": "Fruit", "10": "Collider", "11": "Lose", "40": "Far", "x": "Bad", "12": 5},
        "ignore": [["Collider", "Lose"], [9, "Nowhere"], "not a pair", [10, 10]]})");
    EXPECT_TRUE(Physics2D::LoadSettings("Settings/Physics2D"));
    EXPECT_EQ(LayerMask::NameToLayer("Fruit"), 9);
    EXPECT_EQ(LayerMask::NameToLayer("Lose"), 11);
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(10, 11));
    EXPECT_TRUE(Physics2D::GetIgnoreLayerCollision(10, 10));
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(9, 10));
    // Ignoring 10 with 11 clears bit 10 alone from layer 11's mask, leaving 0xFFFFFBFF.
    EXPECT_EQ(Physics2D::GetLayerCollisionMask(11), ~(1u << 10));
    EXPECT_EQ(logLines.size(), 5u);  // "40", "x", "12", "Nowhere", "not a pair"
    for (const auto& line : logLines) EXPECT_NE(line.find("Settings/Physics2D"), std::string::npos) << line;

    logLines.clear();
    WriteResource("Settings/Broken.json", "{\"layers\": ");
    EXPECT_FALSE(Physics2D::LoadSettings("Settings/Broken"));
    EXPECT_FALSE(Physics2D::LoadSettings("Settings/Missing"));
    EXPECT_EQ(logLines.size(), 2u);
    EXPECT_EQ(LayerMask::NameToLayer("Fruit"), 9);  // nothing undone either
}

TEST(Physics2DSettings, GoBackToDefaultsWhenTheRuntimeEnds) {
    {
        // The inner block destroys the runtime before the checks below, which then read the static
        // state with no runtime alive.
        Runtime runtime;
        LayerMask::SetLayerName(12, "Temporary");
        Physics2D::IgnoreLayerCollision(0, 12);
        Physics2D::SetQueriesHitTriggers(false);
    }
    EXPECT_EQ(LayerMask::NameToLayer("Temporary"), -1);
    EXPECT_FALSE(Physics2D::GetIgnoreLayerCollision(0, 12));
    EXPECT_TRUE(Physics2D::queriesHitTriggers());
}

TEST_F(Physics2DTest, RaycastFindsTheFirstColliderOnTheMaskedLayers) {
    // Three shelves below the origin, the nearest on a layer the mask leaves out.
    GameObject* near = Box("near", {0, 300}, {200, 20});
    near->SetLayer(3);
    GameObject* mid = Box("mid", {20, 100}, {200, 20});
    mid->SetLayer(9);
    GameObject* far = Box("far", {0, -100}, {200, 20});
    far->SetLayer(9);
    GameObject* line = Box("line", {0, 200}, {200, 4});
    line->SetLayer(9);
    line->GetComponent<BoxCollider2D>()->SetIsTrigger(true);
    GameObject* fruit = Ball("fruit", {500, 500}, 20);  // out of the way, on layer 9 too
    fruit->SetLayer(9);

    const Vec2 origin{10, 500};
    const uint32_t mask = 1u << 9;
    Physics2D::SetQueriesHitTriggers(false);
    RaycastHit2D hit = Physics2D::Raycast(origin, {0, -1}, Physics2D::kInfinity, mask);
    ASSERT_TRUE(hit);
    EXPECT_EQ(hit.collider, mid->GetComponent<BoxCollider2D>());
    EXPECT_EQ(hit.rigidbody, nullptr);
    EXPECT_EQ(hit.transform, &mid->transform());
    EXPECT_NEAR(hit.point.x, 10, 1e-3f);
    EXPECT_NEAR(hit.point.y, 110, 0.05f);
    // The shelf's top is at 100 + 10 = 110, and 500 - 110 = 390.
    EXPECT_NEAR(hit.distance, 390, 0.05f);
    EXPECT_NEAR(hit.normal.y, 1, 1e-4f);

    // Triggers count when queries hit them (the default).
    Physics2D::SetQueriesHitTriggers(true);
    EXPECT_EQ(Physics2D::Raycast(origin, {0, -5}, Physics2D::kInfinity, mask).collider,
              line->GetComponent<BoxCollider2D>());
    // Every layer: the nearest shelf; too short: nothing; a body hit names its rigidbody.
    EXPECT_EQ(Physics2D::Raycast(origin, {0, -1}, 1000, kAllLayers).collider, near->GetComponent<BoxCollider2D>());
    // 150 units down from y = 500 ends at 350, short of the nearest top at 310.
    EXPECT_FALSE(Physics2D::Raycast(origin, {0, -1}, 150, kAllLayers));
    RaycastHit2D onFruit = Physics2D::Raycast({500, 900}, {0, -1});
    ASSERT_TRUE(onFruit);
    EXPECT_EQ(onFruit.rigidbody, fruit->GetComponent<Rigidbody2D>());
    // The ball's top is at 500 + 20 = 520, and 900 - 520 = 380.
    EXPECT_NEAR(onFruit.distance, 380, 0.05f);

    // A shelf moved by code is found at its new place once synced.
    mid->transform().SetPosition({20, -50, 0});
    Physics2D::SetQueriesHitTriggers(false);
    // Carries the new transform into the world without running a step; the shelf's top is then at
    // -50 + 10 = -40.
    Physics2D::SyncTransforms();
    EXPECT_NEAR(Physics2D::Raycast(origin, {0, -1}, Physics2D::kInfinity, 1u << 9).point.y, -40, 0.05f);

    EXPECT_TRUE(logLines.empty());
    // A zero direction and a NaN origin both miss, with one line each.
    EXPECT_FALSE(Physics2D::Raycast(origin, {0, 0}));
    EXPECT_FALSE(Physics2D::Raycast({std::nanf(""), 0}, {0, -1}));
    EXPECT_EQ(logLines.size(), 2u);
    world.reset();
    EXPECT_FALSE(Physics2D::Raycast(origin, {0, -1}));
}

TEST_F(Physics2DTest, GravityIsTheWorldsAndWakesRestingBodies) {
    Box("floor", {0, -10}, {700, 20});
    GameObject* ball = Ball("ball", {0, 100}, 20);
    Steps(150);
    ASSERT_FALSE(ball->GetComponent<Rigidbody2D>()->IsAwake());
    EXPECT_EQ(Physics2D::gravity(), (Vec2{0, -9.81f}));
    // Reversed gravity has to wake the sleeping ball. In 20 steps it can rise 9.81 × 0.0004 × 210
    // = 0.82 m, about 82 canvas units, well past the 40 checked.
    Physics2D::SetGravity({0, 9.81f});
    Steps(20);
    EXPECT_GT(ball->transform().position().y, 40);
}
