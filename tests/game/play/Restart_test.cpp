// A restart in the middle of the pile's own life: merges and births that are under way when the
// player restarts must not carry fruits, score or an achievement into the new game.
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

TEST_F(MainGame, AMergeUnderWayAtTheRestartLeavesNothingInTheNewGame) {
    // 4 + 4: a fruit born into the new pile. 7 + 7: a level 8, which would also raise the achievement.
    for (int level : {4, 7}) {
        // Every frame of the merge move (0.2 s) and of the birth (0.25 s) after it.
        for (int offset = 0; offset <= 34; offset += 2) {
            SCOPED_TRACE(testing::Message() << "level " << level << ", restart " << offset << " frames into the merge");
            Watermelon* lower = PlaceFruit(level, {0, -400});
            const float size = lower->rectTransform->rect().height;
            const eng::Handle<Watermelon> upper(PlaceFruit(level, {0, -400 + size * 0.9f}));
            for (int i = 0; i < 10 && upper && upper->isCollider; ++i) Frame();
            ASSERT_TRUE(upper && !upper->isCollider) << "the two fruits did not start to merge";
            for (int i = 0; i < offset; ++i) Frame();

            game->RestartGame();
            RunFor(0.1f);
            EXPECT_TRUE(Pile().empty()) << "a fruit of the last game lies in the new one";
            EXPECT_EQ(Gdm().score(), 0);
            RunFor(Gdm().chaWait + 0.6f);
            EXPECT_EQ(Gdm().curMaxLevel, 1);
            EXPECT_FALSE(game->tra_challengeLose->activeSelf()) << "the last game's merge shows its achievement";
            // Whatever went wrong, the next round starts from an empty field.
            game->RestartGame();
            RunFor(0.5f);
        }
    }
}

}  // namespace
