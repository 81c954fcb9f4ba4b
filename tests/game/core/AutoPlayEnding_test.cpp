// The bot at the end of a game, in the window itself: whatever overlay pops up over the restart
// button is closed first, and the next game starts.
#include "game/core/AutoPlay.h"
#include "game/ui/screens/Panel_Setting.h"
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
    for (int i = 0; i < 420 && !(bot.Games().size() == 1 && !game->tra_pause->activeSelf() && game->GetCurWM()); ++i)
        Frame();
    runtime->RemoveSystem(&bot);
    eng::Input::Reset();  // the keys the bot holds stay with the bot
    ASSERT_EQ(bot.Games().size(), 1u);
    EXPECT_FALSE(game->tra_challengeLose->activeSelf());
    EXPECT_FALSE(game->tra_pause->activeSelf()) << "the bot never got to the restart";
    EXPECT_NE(game->GetCurWM(), nullptr);
    std::string error;
    EXPECT_TRUE(bot.ReportOk(&error)) << error;
}

// Windows the bot was never told about are closed by their close button, whatever they are.
TEST_F(MainGame, TheBotClosesAPopupItDoesNotKnowAndDeclinesTheRevival) {
    game->offerRevival = true;
    Panel_MainGame::openLoseWindow = nullptr;  // the real lose window, with its restart
    AutoPlayDef def;
    def.games = 1;
    AutoPlay bot(*runtime, def);
    runtime->AddSystem(&bot);
    RunFor(0.5f);
    ASSERT_NE(UIManager::Instance().ShowWindow<Panel_Setting>(nullptr), nullptr);
    for (int i = 0; i < 300 && eng::Scene::Active()->FindObjectOfType<Panel_Setting>(); ++i) Frame();
    EXPECT_EQ(eng::Scene::Active()->FindObjectOfType<Panel_Setting>(), nullptr) << "the popup stays";

    // Lost with the offer opening in the very frame the bot looks: it waits for the pop-in, then
    // says no, and the game ends on the lose window's restart.
    game->LoseAction();
    for (int i = 0; i < 1500 && bot.Games().empty(); ++i) Frame();
    runtime->RemoveSystem(&bot);
    eng::Input::Reset();
    ASSERT_EQ(bot.Games().size(), 1u);
    EXPECT_FALSE(bot.Games()[0].capped);
    EXPECT_EQ(game->aliveNum, 0) << "the bot took the revival";
    std::string error;
    EXPECT_TRUE(bot.ReportOk(&error)) << error;
}

}  // namespace
