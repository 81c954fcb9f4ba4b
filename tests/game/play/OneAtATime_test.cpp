// One window at a time, and what play shows while it goes: the achievement card once per fruit
// level, a loss that waits for the card, the watermelon's finale, the seconds on the revival
// ring, "+N" where a merge scored and the best score following the score.
#include "engine/render/RenderSystem.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

class OneAtATime : public MainGame {
protected:
    bool Shown(std::string_view name) const {
        const eng::GameObject* go = Node(name);
        return go && go->activeInHierarchy();
    }
    /// A merge made a fruit of `level`; the card's delay runs out.
    void Made(int level) {
        game->MergeTip(level);
        RunFor(static_cast<float>(Gdm().chaWait) + 0.5f);
    }
    void CloseCard() {
        Click("btn_chaInterAds");
        RunFor(0.4f);
        ASSERT_FALSE(Shown("tra_challengeLose"));
    }
    std::string Seconds() const {
        const eng::GameObject* badge = Node("txt_secondsLeft");
        const eng::GameObject* go = badge ? badge->Find("txt") : nullptr;
        const auto* t = go ? go->GetComponent<eng::Text>() : nullptr;
        return t ? t->text : "<none>";
    }
};

TEST_F(OneAtATime, TheCardShowsOncePerFruitLevelPerGame) {
    Made(8);
    ASSERT_TRUE(Shown("tra_challengeLose"));
    CloseCard();
    Made(8);
    EXPECT_FALSE(Shown("tra_challengeLose")) << "a second peach shows no second card";
    EXPECT_EQ(game->_mergeSave[8], 2) << "but it is counted";
    Made(9);
    EXPECT_TRUE(Shown("tra_challengeLose"));
    CloseCard();

    game->RestartGame();
    RunFor(0.3f);
    Made(8);
    EXPECT_TRUE(Shown("tra_challengeLose")) << "a new game celebrates again";
}

TEST_F(OneAtATime, ALossWaitsForTheCardAndNoCardOpensOnceTheGameIsLost) {
    game->offerRevival = true;
    Made(9);
    ASSERT_TRUE(Shown("tra_challengeLose"));
    game->LoseAction();
    RunFor(1.f);
    EXPECT_FALSE(Shown("tra_lose")) << "the offer opened over the card";
    EXPECT_TRUE(Shown("tra_challengeLose"));
    CloseCard();
    RunFor(0.5f);
    EXPECT_TRUE(Shown("tra_lose"));
    EXPECT_FALSE(Shown("tra_challengeLose"));
    // The offer shows its seconds as a number, counting down.
    EXPECT_EQ(Seconds(), "6");

    Made(10);  // a merge while the offer shows
    EXPECT_FALSE(Shown("tra_challengeLose"));
    EXPECT_LT(std::stoi(Seconds()), 6);
    EXPECT_GT(std::stoi(Seconds()), 0);
}

TEST_F(OneAtATime, TheWatermelonHasAFinaleOfItsOwnThatHoldsTheGame) {
    game->MergeTip(Gdm().maxLevel);
    RunFor(0.3f);
    ASSERT_TRUE(Shown("tra_finale"));
    EXPECT_FALSE(game->PlayOpen());
    const eng::Handle<Watermelon> hanging(game->GetCurWM());
    Tap(FieldPoint(0));
    EXPECT_NE(hanging->gameObject().GetParent(), game->tra_wm.Get()) << "dropped during the finale";
    RunFor(Gdm().chaWait + 0.5f);
    EXPECT_FALSE(Shown("tra_challengeLose")) << "not the small card as well";
    RunFor(Panel_MainGame::kFinaleTime);
    EXPECT_EQ(Node("tra_finale"), nullptr);
    EXPECT_EQ(game->_canTouch, 0);
    EXPECT_TRUE(game->PlayOpen());
    game->MergeTip(Gdm().maxLevel);
    RunFor(0.3f);
    EXPECT_EQ(Node("tra_finale"), nullptr) << "once a game";
}

TEST_F(OneAtATime, AMergeShowsItsPointsWhereItScoredAndTheBestFollowsTheScore) {
    Gdm().highest_score(10);
    Gdm().score(0);
    PlaceFruit(3, {0, -400});
    PlaceFruit(3, {0, -340});
    RunFor(0.5f);
    EXPECT_EQ(Gdm().score(), 6);
    const eng::GameObject* gain = game->tra_part->Find("txt_gain");
    ASSERT_NE(gain, nullptr);
    EXPECT_EQ(gain->Find("txt")->GetComponent<eng::Text>()->text, "+6");
    // Where the two met (x 0, y between -400 and -340), on its way up.
    const eng::Vec2 at = game->tra_wm->transform().InverseTransformPoint(gain->transform().position().XY());
    EXPECT_NEAR(at.x, 0, 5);
    EXPECT_GT(at.y, -340) << "it rises";
    RunFor(1.f);
    EXPECT_EQ(game->tra_part->Find("txt_gain"), nullptr) << "and goes";
    // The bursts' holder clips them to the inside of the container, sides and floor.
    ASSERT_NE(game->tra_part->GetComponent<eng::RectMask2D>(), nullptr);
    const auto worldRect = [](const eng::GameObject& go) {
        const eng::Rect r = go.transform().rect();
        const eng::Vec2 a = go.transform().TransformPoint({r.x, r.y});
        const eng::Vec2 b = go.transform().TransformPoint({r.x + r.width, r.y + r.height});
        return eng::Rect{a.x, a.y, b.x - a.x, b.y - a.y};
    };
    const eng::Rect clip = worldRect(*game->tra_part), inside = worldRect(*game->bg_Cube);
    EXPECT_NEAR(clip.x, inside.x, 0.5f);
    EXPECT_NEAR(clip.width, inside.width, 0.5f);
    EXPECT_NEAR(clip.y, inside.y, 0.5f);
    EXPECT_EQ(game->txt_HighestScore->text, "10");
    Gdm().score(15);
    EXPECT_EQ(game->txt_HighestScore->text, "15");
}

}  // namespace

namespace {
TEST_F(OneAtATime, ScreenshotOfTheFinale) {
    const char* dir = std::getenv("POMELADE_SCREENSHOT_DIR");
    if (!dir) GTEST_SKIP() << "set POMELADE_SCREENSHOT_DIR to write the picture";
    game->MergeTip(Gdm().maxLevel);
    RunFor(0.8f);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "finale.png"));
    RunFor(Panel_MainGame::kFinaleTime);
    game->StopImageLoseAction();
    Node("img_lose")->SetActive(true);
    EXPECT_TRUE(eng::RenderToPng(runtime->GetScene(), 750, 1334, std::filesystem::path(dir) / "warning.png"));
}
}  // namespace
