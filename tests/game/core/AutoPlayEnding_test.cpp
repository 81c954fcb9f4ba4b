// The bot at the end of a game, in the window itself: whatever overlay pops up over the restart
// button is closed first, and the next game starts.
#include "game/core/AutoPlay.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

TEST_F(MainGame, TheBotClosesAnAchievementOverTheRestartAndPlaysOn) {
    AutoPlayDef def;
    def.games = 2;
    def.maxFramesPerGame = 70;  // a capped game: restarted through the pause overlay
    AutoPlay bot(*runtime, def);
    runtime->AddSystem(&bot);
    for (int i = 0; i < 500 && !game->tra_pause->activeSelf(); ++i) Frame();
    ASSERT_TRUE(game->tra_pause->activeSelf());
    // A big fruit made just as the game was paused: its achievement pops up over the overlay.
    const int wait = Gdm().chaWait;
    Gdm().chaWait = 0;
    game->MergeTip(Gdm().challengeGoal);
    Gdm().chaWait = wait;
    for (int i = 0; i < 10 && !game->tra_challengeLose->activeSelf(); ++i) Frame();
    ASSERT_TRUE(game->tra_challengeLose->activeSelf());

    // Until the next game runs (it is capped in its turn a second later).
    for (int i = 0; i < 420 && !(bot.Games().size() == 1 && !game->tra_pause->activeSelf()); ++i) Frame();
    runtime->RemoveSystem(&bot);
    eng::Input::Reset();  // the keys the bot holds stay with the bot
    ASSERT_EQ(bot.Games().size(), 1u);
    EXPECT_FALSE(game->tra_challengeLose->activeSelf());
    EXPECT_FALSE(game->tra_pause->activeSelf()) << "the bot never got to the restart";
    EXPECT_NE(game->GetCurWM(), nullptr);
    std::string error;
    EXPECT_TRUE(bot.ReportOk(&error)) << error;
}

}  // namespace
