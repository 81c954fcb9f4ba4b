// The fruit body in a real stepped world: template, levels, merges, floor, losing line, face.
#include "game/audio/SoundDefine.h"
#include "game/play/Watermelon.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "engine/core/Log.h"
#include "engine/io/Template.h"
#include "engine/physics/PhysicsMaterial2D.h"
#include "engine/render/SpriteAtlas.h"
#include "engine/ui/Image.h"
#include "game/resources/ResourceManager.h"
#include "tests/game/play/FruitWorld.h"

using fruittest::FruitWorld;
using fruittest::kFrame;

namespace {

float Radius(const Watermelon* wm) { return wm->_collider->radius(); }
// The level must have an entry in the size table, since the found entry is read directly.
float Size(int level) { return ConfigController::Instance().watermelonSizeConfig->Find(level)->size; }
std::string SpriteName(const eng::Image* img) { return img && img->sprite ? img->sprite->name : "(none)"; }

/// Where two fruits of `level` touch, the first at `first` and the second straight beside it at
/// height `secondY`, their circles overlapping by 0.2 units.
eng::Vec2 TouchingAt(int level, eng::Vec2 first, float secondY) {
    // The centres lie two radii less the overlap apart, and the horizontal part follows from
    // Pythagoras. With a reach of 50 and a height difference of 30, x moves by 40. The height
    // difference must not exceed the reach, or the root has no real value. The second fruit always
    // lands to the right of the first.
    const float reach = 2 * Size(level) / Watermelon::kRadiusDivisor - 0.2f;
    const float dy = secondY - first.y;
    return {first.x + std::sqrt(reach * reach - dy * dy), secondY};
}

}  // namespace

// --- template and levels ----------------------------------------------------------------------

TEST_F(FruitWorld, TemplateHoldsTheBodyAndOneHiddenEffectPerLevel) {
    Watermelon* wm = Watermelon::InstantiateFromTemplate(pile);
    ASSERT_NE(wm, nullptr);
    eng::GameObject& go = wm->gameObject();
    EXPECT_EQ(go.GetParent(), pile);
    ASSERT_NE(go.GetComponent<eng::Image>(), nullptr);
    EXPECT_FALSE(go.GetComponent<eng::Image>()->raycastTarget);  // fruits never take the fire touch
    ASSERT_NE(go.GetComponent<eng::Rigidbody2D>(), nullptr);
    EXPECT_EQ(go.GetComponent<eng::Rigidbody2D>()->bodyType(), eng::RigidbodyType2D::Dynamic);
    ASSERT_NE(go.GetComponent<eng::CircleCollider2D>(), nullptr);

    // The parent and its parts are both hidden, so an effect needs two switches to show:
    // tra_effect itself and the part of the fruit's level.
    eng::GameObject* effects = go.Find("tra_effect");
    ASSERT_NE(effects, nullptr);
    EXPECT_FALSE(effects->activeSelf());
    ASSERT_EQ(effects->ChildCount(), 11u);
    for (int level = 1; level <= 11; ++level) {
        SCOPED_TRACE(level);
        eng::GameObject* part = effects->Find("part" + std::to_string(level));
        ASSERT_NE(part, nullptr);
        EXPECT_FALSE(part->activeSelf());
        EXPECT_EQ(SpriteName(part->GetComponent<eng::Image>()), std::to_string(level) + "_h");
    }
    // Up to here the bare template is checked. After Init, tra_effect must be the very child found
    // by name above, and the settings are the defaults that the next test overrides.
    wm->Init();
    EXPECT_EQ(wm->tra_effect, effects);
    EXPECT_EQ(wm->gravity, 0.98f);
    EXPECT_EQ(wm->mess_Mul, 2.f);
    EXPECT_EQ(wm->watermelo_Expand, 1.5f);
}

TEST_F(FruitWorld, TemplateSettingsReplaceTheBuiltInOnesAndBadOnesAreNamed) {
    // The log is captured before the template is parsed, so a complaint counts whether it comes
    // from parsing or from instantiating.
    datatest::LogLines log;
    auto tmpl = eng::Template::FromJson(
        R"({"name": "odd", "components": [{"type": "Watermelon", "gravity": 0.5, "mess_Mul": "heavy",
            "watermelo_Expand": 2}]})",
        "test/odd");
    ASSERT_NE(tmpl, nullptr);
    eng::GameObject* go = eng::Instantiate(*tmpl, pile);
    ASSERT_NE(go, nullptr);
    auto* wm = go->GetComponent<Watermelon>();
    EXPECT_EQ(wm->gravity, 0.5f);
    EXPECT_EQ(wm->watermelo_Expand, 2.f);
    // Text where a number belongs is skipped with one log line that names the setting. The default
    // of 2 stays, and the valid settings beside it still apply.
    EXPECT_EQ(wm->mess_Mul, 2.f);
    EXPECT_EQ(log.Count("mess_Mul"), 1) << ::testing::PrintToString(log.lines);
    // A fruit without an image, collider or effects is levelled as far as it has parts.
    wm->Init();
    wm->SetWatermelon(3, true);
    EXPECT_EQ(wm->cur_level, 3);
    EXPECT_EQ(go->transform().rect().width, Size(3));
}

TEST_F(FruitWorld, SetWatermelonGivesEachLevelItsSizePicturesMassAndMaterial) {
    // The resource manager is shared, so the test counts the loads made from here on. Its limit is
    // an upper one because some files may already have been loaded.
    const int loadsBefore = ResourceManager::Instance().LoadsFromDisk();
    for (int level = 1; level <= 11; ++level) {
        SCOPED_TRACE(level);
        Watermelon* wm = Fruit(level, {0, 0});
        ASSERT_NE(wm, nullptr);
        const float size = Size(level);
        EXPECT_EQ(wm->cur_level, level);
        EXPECT_EQ(wm->gameObject().tag(), "wm");
        EXPECT_EQ(wm->rectTransform->rect().width, size);
        EXPECT_EQ(wm->rectTransform->rect().height, size);
        // The radius is slightly less than half the picture: a size of 102 gives a radius of 50.
        EXPECT_FLOAT_EQ(Radius(wm), size / 2.04f);
        // Mass is mess_Mul times the level, so a level 3 weighs 6 and a level 11 weighs 22.
        EXPECT_FLOAT_EQ(wm->rigidbody()->mass(), 2.f * level);
        EXPECT_TRUE(wm->_collider->enabled());
        EXPECT_FALSE(wm->tra_effect->activeSelf());
        ASSERT_NE(wm->sprite_Stay, nullptr);
        ASSERT_NE(wm->sprite_Collision, nullptr);
        // The suffix picks the face: _1 is the calm one a new fruit shows, _2 the bumped one.
        EXPECT_EQ(wm->sprite_Stay->name, std::to_string(level) + "_1");
        EXPECT_EQ(wm->sprite_Collision->name, std::to_string(level) + "_2");
        EXPECT_EQ(SpriteName(wm->img_wm), std::to_string(level) + "_1");

        const std::string expected = level <= 2 ? "Material/Watermelon_small"
                                     : level <= 6 ? "Material/Watermelon_mid"
                                                  : "Material/Watermelon_big";
        const auto& material = wm->_collider->sharedMaterial();
        ASSERT_NE(material, nullptr);
        EXPECT_EQ(material->ResourcePath(), expected);
        // The expected values are read from the material resource rather than written here, so
        // retuning a material does not break the test.
        auto file = eng::PhysicsMaterial2D::LoadResource(expected);
        ASSERT_NE(file, nullptr);
        EXPECT_EQ(wm->_collider->friction(), file->friction);
        EXPECT_EQ(wm->_collider->bounciness(), file->bounciness);
    }
    // Eleven fruits: the template, the atlas and three materials, each read once.
    EXPECT_LE(ResourceManager::Instance().LoadsFromDisk() - loadsBefore, 5);

    // With isNew false the fruit is levelled but its collider stays off, as a fruit hanging from
    // the dropper needs.
    Watermelon* hanging = Fruit(4, {0, 0}, 0.f, /*isNew=*/false);
    EXPECT_FALSE(hanging->_collider->enabled());
}

TEST_F(FruitWorld, ALevelOutsideTheTableIsRefusedAndTheFruitKeepsItsLevel) {
    datatest::LogLines log;
    Watermelon* wm = Fruit(4, {0, 0});
    // Zero and a negative level lie below the table, 12 is one past its end. Each refusal must
    // leave level and size as they were and log one line, three in total.
    for (int bad : {0, -3, 12}) {
        SCOPED_TRACE(bad);
        wm->SetWatermelon(bad, true);
        EXPECT_EQ(wm->cur_level, 4);
        EXPECT_EQ(wm->rectTransform->rect().width, Size(4));
    }
    EXPECT_EQ(log.Count("cannot be set"), 3) << ::testing::PrintToString(log.lines);

    // Levelled before Init: initialised on the spot, with a word about it.
    Watermelon* early = Watermelon::InstantiateFromTemplate(pile);
    // This fruit comes straight from the template with no Init call. SetWatermelon has to run Init
    // first, or the size would have nothing to be applied to.
    early->SetWatermelon(2, true);
    EXPECT_TRUE(early->IsInit());
    EXPECT_EQ(early->rectTransform->rect().width, Size(2));
    EXPECT_EQ(log.Count("before Init"), 1);
}

// --- merging ----------------------------------------------------------------------------------

TEST_F(FruitWorld, TheHigherFruitMovesOntoTheLowerAndTheNextLevelGrowsThere) {
    for (bool lowerFirst : {false, true}) {
        SCOPED_TRACE(lowerFirst ? "lower fruit made first" : "higher fruit made first");
        // The second pass must not meet fruits, events or sounds of the first, so the leftovers
        // are destroyed at once and the records emptied.
        for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
        game->particles.clear();
        game->goals.clear();
        rec->ClearEvents();
        Gdm().score(10);
        // Which of the two hears of the contact first is the physics engine's choice.
        const eng::Vec2 lowAt = TouchingAt(3, {0, 100}, 40);
        Watermelon* low = lowerFirst ? Fruit(3, lowAt) : nullptr;
        Watermelon* high = Fruit(3, {0, 100});
        if (!low) low = Fruit(3, lowAt);
        // Both fruits are destroyed during the test. The handles turn false when that happens, so
        // they are checked before the raw pointers are used again.
        eng::Handle<eng::GameObject> highObj(&high->gameObject()), lowObj(&low->gameObject());

        float mergeStart = -1;
        for (int i = 0; i < 10 && mergeStart < 0; ++i) {
            Frame();
            // The score changes when the merge begins, not when the new fruit is born, which makes
            // it the clock for the timings below.
            if (Gdm().score() != 10) mergeStart = eng::Time::time();
        }
        ASSERT_GT(mergeStart, 0) << "the fruits never merged";
        // Merging two fruits of level n scores n(n+1)/2, here 3 * 4 / 2 = 6 on top of 10. Starting
        // from 10 shows that the points are added and do not replace the score.
        EXPECT_EQ(Gdm().score(), 16);
        EXPECT_FALSE(lowObj) << "the lower fruit goes at the end of the contact's frame";
        ASSERT_TRUE(highObj);
        // The mover gives up its contacts for the slide, so it cannot start a second merge or push
        // the fruits it passes over.
        EXPECT_FALSE(high->isCollider);
        EXPECT_FALSE(high->_collider->enabled());
        EXPECT_EQ(Starts("merge_3"), 1);

        // The mover slides to the lower fruit's place over 0.2 s, then gives way to a level-4 fruit.
        Watermelon* born = nullptr;
        float bornAt = -1;
        eng::Vec2 moverHalfway{};
        while (!born && eng::Time::time() < mergeStart + 1) {
            Frame();
            // The window of half a frame either side picks the frame nearest the middle of the 0.2
            // s move.
            if (highObj && std::fabs(eng::Time::time() - mergeStart - 0.1f) < kFrame / 2)
                moverHalfway = high->transform().localPosition().XY();
            for (Watermelon* wm : Fruits())
                if (wm->cur_level == 4) born = wm, bornAt = eng::Time::time();
        }
        ASSERT_NE(born, nullptr);
        EXPECT_FALSE(highObj);
        EXPECT_NEAR(bornAt - mergeStart, 0.2f, kFrame + 1e-4f);
        // The mover starts at x 0, so its x is the share of the way covered. It must be past 30
        // percent but not there yet; had no frame been sampled, the zero start value would fail
        // here.
        EXPECT_GT(moverHalfway.x, 0.3f * lowAt.x);  // on its way, not jumped
        EXPECT_LT(moverHalfway.x, lowAt.x);
        EXPECT_NEAR(born->transform().localPosition().x, lowAt.x, 0.5f);
        EXPECT_NEAR(born->transform().localPosition().y, lowAt.y, 0.5f);
        EXPECT_EQ(born->transform().localPosition().z, 0.f);
        EXPECT_EQ(born->gameObject().GetParent(), pile);
        // The newborn gets the normal gravity of 0.98, not the stronger pull that dropped fruits
        // are given in the floor tests.
        EXPECT_FLOAT_EQ(born->rigidbody()->gravityScale(), 0.98f);
        EXPECT_TRUE(born->_collider->enabled());
        ASSERT_EQ(Fruits().size(), 1u);
        ASSERT_EQ(game->particles.size(), 1u);
        // The burst carries the level that merged, 3, while the goal call further down carries the
        // level that was born, 4.
        EXPECT_EQ(game->particles[0].level, 3);
        EXPECT_NEAR(game->particles[0].pos.x, lowAt.x, 0.5f);

        // Birth: from nothing to 1.5 in 0.15 s, back to 1 by 0.25 s, then the goal call.
        float peak = 0, first = born->transform().localScale().x;
        eng::Handle<eng::GameObject> bornObj(&born->gameObject());
        // The goal call marks the end of the growth. The time limit stops the loop if that call
        // does not come.
        while (game->goals.empty() && eng::Time::time() < bornAt + 1) {
            Frame();
            ASSERT_TRUE(bornObj);
            const float s = born->transform().localScale().x;
            EXPECT_LE(s, 1.5f + 1e-5f);
            peak = std::max(peak, s);
        }
        EXPECT_EQ(first, 0.f);
        // The scale is sampled once a frame and can miss the exact top, hence the tolerance.
        EXPECT_NEAR(peak, 1.5f, 0.02f);
        EXPECT_EQ(born->transform().localScale().x, 1.f);
        ASSERT_EQ(game->goals.size(), 1u);
        EXPECT_EQ(game->goals[0].level, 4);
        EXPECT_EQ(game->goals[0].wm.Get(), &born->gameObject());
        EXPECT_NEAR(game->goals[0].time - bornAt, 0.25f, kFrame + 1e-4f);
        // Birth and goal call add no points and no second merge sound; both belong to the start of
        // the merge.
        EXPECT_EQ(Gdm().score(), 16);
        EXPECT_EQ(Starts("merge_3"), 1);
        EXPECT_EQ(Starts("biggest_wm"), 0);
    }
}

TEST_F(FruitWorld, APairMergesOnceWhateverTouchesIt) {
    struct Case {
        const char* name;
        std::vector<eng::Vec2> at;  ///< level-2 fruits, all touching at the first step
    };
    // The third fruit of the second case sits at the tip of an equilateral triangle. Its height is
    // 0.866 times the side, so it is exactly one reach away from both others and touches them in
    // the same step.
    const float reach = 2 * Size(2) / 2.04f - 0.2f;
    const Case cases[] = {
        {"side by side at one height", {{0, 0}, {reach, 0}}},
        {"a third one touching both", {{0, 0}, {reach, 0}, {reach / 2, reach * 0.866f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Gdm().score(0);
        game->goals.clear();
        for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
        rec->ClearEvents();
        for (eng::Vec2 p : c.at) Fruit(2, {p.x - 500, p.y});  // away from the previous case's leftovers
        // Long enough for the 0.2 s move and the 0.25 s growth, with some time to spare.
        RunFor(0.6f);
        // One merge of level 2 scores 2 * 3 / 2 = 3. A fruit used twice would raise the score, the
        // sound count or the number born.
        EXPECT_EQ(Gdm().score(), 3);
        EXPECT_EQ(Starts("merge_2"), 1);
        int born = 0, left = 0;
        for (Watermelon* wm : Fruits()) (wm->cur_level == 3 ? born : left)++;
        EXPECT_EQ(born, 1);
        // Two fruits go into the merge, so none is left of the pair and one is left of the three.
        EXPECT_EQ(left, static_cast<int>(c.at.size()) - 2);
        EXPECT_EQ(game->goals.size(), 1u);
    }
}

TEST_F(FruitWorld, TheTwoBiggestMergesMakeAWatermelonOrMakeThemVanish) {
    struct Case {
        int level;
        int score;
        int bornLevel;  ///< 0: nothing is born
        int burstLevel;
    };
    // The scores follow the same sum: 10 * 11 / 2 = 55 and 11 * 12 / 2 = 66. Level 11 is the last
    // one, so its merge has no next level to bear and both fruits disappear.
    for (const Case& c : {Case{10, 55, 11, 10}, Case{11, 66, 0, 9}}) {
        SCOPED_TRACE(c.level);
        for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
        Gdm().score(0);
        Gdm().curMaxLevel = 4;
        game->particles.clear();
        game->goals.clear();
        rec->ClearEvents();
        Fruit(c.level, {0, 60});
        const eng::Vec2 lowAt = TouchingAt(c.level, {0, 60}, 0);
        Fruit(c.level, lowAt);
        RunFor(0.6f);
        EXPECT_EQ(Gdm().score(), c.score);
        // The whole list is compared, so the order counts: first the merge sound of the level,
        // then the extra sound for the biggest fruits.
        EXPECT_EQ(Played(), (std::vector<std::string>{SoundDefine::MergeSound(c.level), "biggest_wm"}));
        ASSERT_EQ(game->particles.size(), 1u);
        EXPECT_EQ(game->particles[0].level, c.burstLevel);
        EXPECT_NEAR(game->particles[0].pos.x, lowAt.x, 0.5f);
        EXPECT_NEAR(game->particles[0].pos.y, lowAt.y, 0.5f);
        const auto fruits = Fruits();
        if (c.bornLevel) {
            ASSERT_EQ(fruits.size(), 1u);
            EXPECT_EQ(fruits[0]->cur_level, c.bornLevel);
            ASSERT_EQ(game->goals.size(), 1u);
            EXPECT_EQ(game->goals[0].level, c.bornLevel);
        } else {
            EXPECT_TRUE(fruits.empty());
            EXPECT_EQ(pile->ChildCount(), 0u);
            EXPECT_TRUE(game->goals.empty());
        }
        // The draw cap was 4 and neither merge happened at level 4, so it stays.
        EXPECT_EQ(Gdm().curMaxLevel, 4);
    }
}

TEST_F(FruitWorld, TheDrawCapRisesOnlyWhenAMergeReachesIt) {
    struct Step {
        int level;
        int capBefore;
        int capAfter;
    };
    // A merge at the cap raises it (once the new fruit has grown); one below leaves it.
    const Step steps[] = {{2, 2, 3}, {1, 3, 3}, {3, 3, 4}, {5, 3, 3}};
    // The last step merges above the cap: two fruits of level 5 with a cap of 3 leave it at 3. A
    // rule that raised the cap for merges at or above it would fail there.
    for (const Step& s : steps) {
        SCOPED_TRACE(s.level);
        for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
        Gdm().curMaxLevel = s.capBefore;
        game->goals.clear();
        Fruit(s.level, {0, 50});
        Fruit(s.level, TouchingAt(s.level, {0, 50}, 0));
        RunFor(0.3f);  // moved and born, still growing
        ASSERT_EQ(Fruits().size(), 1u);
        // At 0.3 s the move is over but the growth, which ends at about 0.45 s, is not. The cap
        // must wait for that end.
        EXPECT_EQ(Gdm().curMaxLevel, s.capBefore);
        RunFor(0.3f);
        EXPECT_EQ(Gdm().curMaxLevel, s.capAfter);
        EXPECT_EQ(game->goals.size(), 1u);
    }
}

TEST_F(FruitWorld, AMoverTakenAwayDuringItsMoveMakesNothing) {
    Watermelon* high = Fruit(5, {0, 80});
    Fruit(5, TouchingAt(5, {0, 80}, 0));
    Frames(3);
    // Makes sure the merge had begun. Without it the test could pass on a pair that did not touch.
    ASSERT_FALSE(high->isCollider);
    // The lower fruit is already gone by now, so removing the mover empties the pile, and the rest
    // of the merge must not run for an object that no longer exists.
    eng::DestroyImmediate(&high->gameObject());  // the knife, a restart ...
    RunFor(0.6f);
    EXPECT_TRUE(Fruits().empty());
    EXPECT_TRUE(game->particles.empty());
    EXPECT_TRUE(game->goals.empty());
    EXPECT_EQ(Gdm().score(), 15);  // counted when the move began
}

TEST_F(FruitWorld, WithoutAMainWindowFruitsStillMerge) {
    // With no window to report the burst and the goal to, the merge must still finish and bear the
    // next level.
    Gdm().mainGame = nullptr;
    Fruit(1, {0, 0});
    Fruit(1, TouchingAt(1, {0, 0}, 0));
    RunFor(0.6f);
    ASSERT_EQ(Fruits().size(), 1u);
    EXPECT_EQ(Fruits()[0]->cur_level, 2);
}

// --- floor, ignored bodies, losing line ----------------------------------------------------------

TEST_F(FruitWorld, OnlyAFruitsFirstTouchOfTheFloorSoundsAndEveryFruitGetsOne) {
    // The box is centred at -20 and 40 high, so the floor's surface lies at y 0.
    Box("coll_buttom", {0, -20}, {800, 40});
    Watermelon* a = Fruit(3, {-200, 150}, 5.f);
    RunFor(1.5f);
    EXPECT_EQ(Starts("drop"), 1);
    // The first landing clears isNotBottom and moves the fruit to the pile layer. The cleared flag
    // is what marks the landing as done.
    EXPECT_FALSE(a->isNotBottom);
    EXPECT_EQ(a->gameObject().layer(), Watermelon::kPileLayer);

    // Lifted and dropped again: silent. A second fruit: its own drop.
    a->transform().SetLocalPosition({-200, 300, 0});
    Fruit(5, {200, 300}, 5.f);
    RunFor(1.5f);
    // One sound from before plus one for the new fruit. The lifted fruit landing again would have
    // made it three.
    EXPECT_EQ(Starts("drop"), 2);
}

TEST_F(FruitWorld, ABodyOnTheIgnoredLayerLeavesTheDropGravityAlone) {
    eng::GameObject* ledge = Box("ledge", {0, 0}, {300, 20}, fruittest::kColliderLayer);
    Box("coll_buttom", {0, -400}, {800, 40});
    Watermelon* wm = Fruit(2, {0, 80}, 5.f);
    // The starting layer is remembered so that the check below can tell that lying on the ledge
    // changed nothing.
    const int startLayer = wm->gameObject().layer();
    RunFor(0.6f);
    // Checked first, because a fruit still falling would also have its drop gravity and prove
    // nothing about the ledge.
    ASSERT_LT(std::fabs(wm->rigidbody()->velocity().y), 0.5f) << "the fruit should lie on the ledge";
    EXPECT_EQ(wm->rigidbody()->gravityScale(), 5.f);
    EXPECT_EQ(wm->gameObject().layer(), startLayer);
    EXPECT_EQ(Starts("drop"), 0);

    // Without the ledge the same fruit falls on to the real floor. Gravity, layer and sound change
    // only now, so the ledge had not used up its first landing.
    ledge->SetActive(false);
    RunFor(1.f);
    EXPECT_FLOAT_EQ(wm->rigidbody()->gravityScale(), 0.98f);
    EXPECT_EQ(wm->gameObject().layer(), Watermelon::kPileLayer);
    EXPECT_EQ(Starts("drop"), 1);
}

TEST_F(FruitWorld, EnteringTheLosingLineReportsTheFruitOtherTriggersDoNot) {
    Box("line", {0, 300}, {800, 4}, fruittest::kLoseLayer, /*trigger=*/true);
    // The fruit falls through both triggers, the line at 300 and the sensor at 100. They differ in
    // their layer, so a single death shows that the layer decides.
    Box("sensor", {0, 100}, {800, 4}, 0, /*trigger=*/true);
    Watermelon* wm = Fruit(1, {0, 400}, 1.f);
    RunFor(1.f);
    ASSERT_EQ(game->deaths.size(), 1u);
    EXPECT_EQ(game->deaths[0].Get(), &wm->gameObject());
}

// --- face -------------------------------------------------------------------------------------

TEST_F(FruitWorld, FaceDurationsAreDrawnWithinTheirBounds) {
    std::vector<float> times;
    // No frame is stepped between making a fruit and reading its stopwatch, so the value read is
    // the duration as it was drawn.
    for (int i = 0; i < 30; ++i) {
        Watermelon* wm = Fruit(1, {100.f * i, 1000});
        EXPECT_EQ(wm->watermelonLiteFsm->nowState, WatermelonState::Stay);
        EXPECT_TRUE(wm->timer_Stopwatch->isRun);
        times.push_back(wm->timer_Stopwatch->time);
    }
    EXPECT_GE(*std::min_element(times.begin(), times.end()), 1.f);
    EXPECT_LE(*std::max_element(times.begin(), times.end()), 5.f);
    // A fixed duration would satisfy both bounds, so the spread shows that the times really vary.
    EXPECT_GT(*std::max_element(times.begin(), times.end()) - *std::min_element(times.begin(), times.end()), 1.f);
}

TEST_F(FruitWorld, ABumpShowsTheBumpedFaceOnlyAfterTheCalmOneHasRunOut) {
    Box("floor", {0, -20}, {800, 40});
    Watermelon* big = Watermelon::InstantiateFromTemplate(pile);
    // Equal bounds turn the random duration into exactly 2 s. They are set before Init so that the
    // first calm spell already uses them.
    big->emojiTime_Min = big->emojiTime_Max = 2.f;
    big->Init();
    big->SetWatermelon(6, true);
    // This is the big fruit's diameter. With its centre at half of it, the fruit rests on the
    // floor at y 0 and its top is at this height.
    const float top = Size(6) / 2.04f * 2;
    big->transform().SetLocalPosition({0, top / 2, 0});
    big->rigidbody()->SetGravityScale(1);
    Watermelon* small = Fruit(1, {1000, 1000});
    // The small fruit is dropped onto the big one's top for each bump and put away after it, so
    // that it never rolls back against the big one on its own.
    auto bump = [&] {
        // The small fruit starts 15 units clear of the big one, so the touch comes a moment after
        // the teleport and the two can be told apart.
        small->transform().SetLocalPosition({0, top + Size(1) / 2.04f + 15, 0});
        small->rigidbody()->SetVelocity({0, 0});
        small->rigidbody()->SetGravityScale(1);
    };
    auto park = [&] {
        small->transform().SetLocalPosition({1000, 1000, 0});
        small->rigidbody()->SetVelocity({0, 0});
        // Without gravity the parked fruit stays where it was put until the next bump.
        small->rigidbody()->SetGravityScale(0);
    };
    auto face = [&] { return SpriteName(big->img_wm); };

    RunFor(0.5f);
    bump();
    RunFor(0.5f);  // touched at about 0.7 s: the calm face has more than 1 s left
    EXPECT_EQ(face(), "6_1");
    EXPECT_EQ(big->watermelonLiteFsm->nowState, WatermelonState::Stay);
    park();

    // About 2.2 s have now passed since the start, so the 2 s of the calm face are over. The face
    // still changes only at a touch.
    RunFor(1.2f);
    bump();
    const float bumpedFrom = eng::Time::time();
    float bumpedAt = -1;
    while (bumpedAt < 0 && eng::Time::time() < bumpedFrom + 0.5f) {
        Frame();
        if (face() == "6_2") bumpedAt = eng::Time::time();
    }
    ASSERT_GT(bumpedAt, 0) << "a bump after the calm face ran out shows the bumped face";
    EXPECT_GT(bumpedAt - bumpedFrom, 0.1f);  // at the touch, not at the teleport
    EXPECT_EQ(big->watermelonLiteFsm->nowState, WatermelonState::OnCollision);
    park();

    // Bumped for its 2 s, whatever else touches it; then calm again, for 2 s more.
    RunFor(0.3f);
    // This touch comes while the bumped face is showing. If it restarted the 2 s, the face would
    // last noticeably longer than the check below allows.
    bump();
    RunFor(0.5f);
    park();
    while (face() == "6_2" && eng::Time::time() < bumpedAt + 3) Frame();
    EXPECT_NEAR(eng::Time::time() - bumpedAt, 2.f, 3 * kFrame);
    EXPECT_EQ(big->watermelonLiteFsm->nowState, WatermelonState::Stay);
    // Nothing is set to happen when the calm time runs out; the fruit then waits for a bump.
    EXPECT_EQ(big->timer_Stopwatch->onFinish, nullptr);
    // The new calm spell has just begun, so this bump must leave the face alone, like the first
    // one.
    bump();
    RunFor(0.5f);
    EXPECT_EQ(face(), "6_1");
}

// --- materials in a pile ---------------------------------------------------------------------

TEST_F(FruitWorld, APileOfSixtyComesToRestWithinAFewSecondsAndALoneFruitRollsALittle) {
    Box("coll_buttom", {0, -20}, {780, 40});
    // The inner sides of the walls are at -350 and 350, which gives the pile a box 700 units wide.
    Box("wall", {-370, 1000}, {40, 2000});
    Box("wall", {370, 1000}, {40, 2000});
    // The odds of levels 1 to 5 out of a total of 35. The loop below takes weights off the drawn
    // number until it fits: 20 becomes 11, then 3, which is within 7, so the level is 3.
    const int weights[] = {9, 8, 7, 6, 5};
    for (int seed : {1, 2, 3}) {
        SCOPED_TRACE(seed);
        for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
        // A fixed seed repeats the same levels and positions, so a failing pile can be run again.
        eng::Random::Seed(static_cast<uint64_t>(seed));
        std::vector<Watermelon*> all;
        for (int i = 0; i < 60; ++i) {
            // The game's draw, and now and then a bigger fruit a merge made.
            int r = eng::Random::Range(1, 36), level = 1;
            while (r > weights[level - 1]) r -= weights[level++ - 1];
            // The tenth fruit is a level 6, the twentieth a 7, the thirtieth an 8, and then the
            // same again up to the sixtieth.
            if (i % 10 == 9) level = 6 + (i / 10) % 3;
            Watermelon* wm = Fruit(level, {eng::Random::Range(-280.f, 280.f), 1300}, 5.f);
            // With merging off the fruits stay alive, which also keeps the raw pointers in the
            // list valid.
            wm->isCollider = false;  // the materials alone
            wm->rigidbody()->SetVelocity({0, -10});
            all.push_back(wm);
            RunFor(0.25f);
        }
        const float lastDrop = eng::Time::time();
        float restSince = -1;
        // Runs until the pile has been quiet for one second, or gives up 12 s after the last drop.
        while (eng::Time::time() < lastDrop + 12 && (restSince < 0 || eng::Time::time() < restSince + 1)) {
            Frame();
            float fastest = 0;
            for (Watermelon* wm : all) fastest = std::max(fastest, wm->rigidbody()->velocity().Length());
            // One fruit at 0.05 or faster ends the quiet stretch, so restSince holds the start of
            // the current one.
            if (fastest >= 0.05f) restSince = -1;
            else if (restSince < 0) restSince = eng::Time::time();
        }
        ASSERT_GT(restSince, 0) << "still moving 12 s after the last drop";
        EXPECT_LT(restSince - lastDrop, 8.f);
        for (Watermelon* wm : all) EXPECT_LT(wm->transform().position().y, 1300.f) << "a fruit left the container";
    }

    // Pushed along a flat floor at 1 m/s, a fruit rolls on a little and stops.
    for (Watermelon* wm : Fruits()) eng::DestroyImmediate(&wm->gameObject());
    // This floor has its surface at -2000, far below the container, so the old walls do not get in
    // the way.
    Box("coll_buttom", {0, -2020}, {6000, 40});
    Watermelon* wm = Fruit(3, {0, -2000 + Size(3) / 2.04f + 1}, 0.98f);
    wm->rigidbody()->SetVelocity({1, 0});
    RunFor(6.f);
    EXPECT_LT(wm->rigidbody()->velocity().Length(), 0.05f);
    EXPECT_GT(wm->transform().position().x, 50.f);
    EXPECT_LT(wm->transform().position().x, 300.f);
    // Distance and speed alone would also fit a sliding fruit, so the rotation is checked as well.
    EXPECT_GT(std::fabs(wm->transform().localRotation()), 30.f) << "it rolled, not slid";
}

// --- effect -----------------------------------------------------------------------------------

TEST_F(FruitWorld, DestoryByEffectShowsTheLevelsEffectThenTheFruitGoes) {
    Watermelon* wm = Fruit(7, {0, 0});
    eng::Handle<eng::GameObject> obj(&wm->gameObject());
    wm->DestoryByEffect();
    EXPECT_TRUE(wm->tra_effect->activeInHierarchy());
    // True only if both the parent and the part are switched on, whereas activeSelf on part 6
    // looks at its own switch.
    EXPECT_TRUE(wm->tra_effect->Find("part7")->activeInHierarchy());
    EXPECT_FALSE(wm->tra_effect->Find("part6")->activeSelf());
    // The fruit is still there at 1.9 s and gone at 2.1 s, which places its removal at about 2 s.
    RunFor(1.9f);
    EXPECT_TRUE(obj);
    RunFor(0.2f);
    EXPECT_FALSE(obj);
}
