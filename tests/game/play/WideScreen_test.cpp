// The game window at other shapes than its design: the fruit ladder and the boards use the sides
// of a wide window, and a tall one keeps the container on the bottom.
#include "engine/ui/Image.h"
#include "game/play/FruitLadder.h"

#include <utility>
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

class WideScreen : public MainGame {
protected:
    void Resize(int w, int h) {
        eng::Screen::SetSize(w, h);
        RunFor(0.1f);
    }
    eng::GameObject* Ladder() const { return Node("tra_ladder"); }
    /// x of a node's centre in the window's own units.
    float WindowX(const eng::GameObject& go) const {
        return game->transform().InverseTransformPoint(go.transform().position().XY()).x;
    }
};

TEST_F(WideScreen, AWideWindowHasTheLadderOnOneSideAndTheBoardsOnTheOther) {
    ASSERT_NE(Ladder(), nullptr);
    EXPECT_EQ(Ladder()->transform().localScale().x, 0) << "no room at the design's shape";
    for (const auto& [w, h] : {std::pair{1280, 720}, std::pair{1920, 1080}, std::pair{800, 600}}) {
        Resize(w, h);
        const float half = game->fg_Cube->transform().rect().width * 0.5f;
        EXPECT_GE(Ladder()->transform().localScale().x, FruitLadder::kMinScale) << w << "x" << h;
        EXPECT_GT(WindowX(*Ladder()), half) << "right of the container";
        ASSERT_TRUE(game->tra_rank->activeSelf()) << w << "x" << h;
        EXPECT_LT(WindowX(*game->tra_rank), -half) << "left of the container";
    }
    // The ladder lights the fruits reached in this game.
    auto* ladder = Ladder()->GetComponent<FruitLadder>();
    Gdm().curMaxLevel = 4;
    Frame();
    EXPECT_EQ(ladder->lit(), 4);
    EXPECT_EQ(Ladder()->Find("img_ladder4")->GetComponent<eng::Image>()->color.a, 1);
    EXPECT_LT(Ladder()->Find("img_ladder5")->GetComponent<eng::Image>()->color.a, 0.5f);
    // A lost game shows its boards on the lose window, not beside the field as well.
    game->LoseAction();
    Frame();
    EXPECT_FALSE(game->tra_rank->activeSelf());
    Resize(750, 1334);
    EXPECT_EQ(Ladder()->transform().localScale().x, 0);
}

TEST_F(WideScreen, ATallWindowKeepsTheContainerOnTheBottomAsAtTheDesignsShape) {
    // The floor's distance from the bottom of the window, in window units.
    const auto floorGap = [&] {
        const eng::GameObject* frame = game->fg_Cube.Get();
        const float bottom = frame->transform().localPosition().y - frame->transform().rect().height * 0.5f;
        return bottom + game->transform().rect().height * 0.5f;
    };
    const float design = floorGap();
    UIManager& ui = UIManager::Instance();
    ui.DestroyWindow(game);
    Resize(390, 844);
    ASSERT_NE(ui.ShowWindow<Panel_MainGame>(nullptr), nullptr);
    RunFor(0.3f);
    game = Gdm().mainGame.Get();
    ASSERT_NE(game, nullptr);
    EXPECT_NEAR(floorGap(), design, 2) << "no empty band below the box";
    // And the game plays there: a click drops onto the moved floor.
    Tap(FieldPoint(0));
    RunFor(2.f);
    ASSERT_EQ(Pile().size(), 1u);
    const float floorTop = game->tra_wm->transform().InverseTransformPoint(
        game->tra_Colliders->Find("coll_buttom")->transform().position().XY()).y + 30;
    EXPECT_NEAR(Pile()[0]->transform().localPosition().y, floorTop + 30, 6) << "the cherry lies on the floor";
}

}  // namespace

namespace {
using namespace maingame_test;

class TallCheckPoint : public MainGame {
protected:
    /// Opens check point 1 in a window of w x h; the floor's and the losing line's distance from the
    /// window's bottom, in window units.
    std::pair<float, float> Gaps(int w, int h) {
        UIManager& ui = UIManager::Instance();
        ui.DestroyWindow(game);
        eng::Screen::SetSize(w, h);
        RunFor(0.1f);
        Gdm().curCheckPoint = 1;
        UIWindowContextData context("cp", false);
        EXPECT_NE(ui.ShowWindow<Panel_MainGame>(&context), nullptr);
        RunFor(0.3f);
        game = Gdm().mainGame.Get();
        if (!game || !game->tra_curSelect) return {0, 0};
        const eng::Transform& root = game->transform();
        const float bottom = -root.rect().height * 0.5f;
        const auto y = [&](const eng::GameObject& go) { return root.InverseTransformPoint(go.transform().position().XY()).y; };
        const eng::GameObject* floor = game->tra_curSelect->Find("tra_coll_down");
        return {floor ? y(*floor) - bottom : 0, y(*game->Collider_lose) - bottom};
    }
};

TEST_F(TallCheckPoint, AShapeSitsOnTheBottomWithItsLosingLineOnIt) {
    const auto [designFloor, designLine] = Gaps(750, 1334);
    ASSERT_GT(designFloor, 0);
    const auto [tallFloor, tallLine] = Gaps(390, 844);
    EXPECT_NEAR(tallFloor, designFloor, 2) << "no empty band below the shape";
    EXPECT_NEAR(tallLine - tallFloor, designLine - designFloor, 2) << "the losing line stays at the shape's top";
    eng::Screen::SetSize(eng::Screen::kDefaultWidth, eng::Screen::kDefaultHeight);
}
}  // namespace
