// The end of a lost endless game on the lose window: "New best!" when the game beat the best, the
// way home beside Restart, and the world's boards and share of players beaten once the score is in.
#include <chrono>

#include "game/core/Launcher.h"
#include "game/leaderboard/Rank_DragModel.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "game/ui/screens/Panel_Welcome.h"
#include "server/EmbeddedRankService.h"
#include "tests/game/play/MainGameFixture.h"

namespace {
using namespace maingame_test;

// Plays endless games to their loss and checks what the lose window shows and where its buttons
// lead. The helper sets the best and the final score, loses the game and waits for the sweep,
// after which the cases look into the window that opened. Each case has to leave through one of
// the buttons before another game can be lost.
class LoseWindow : public MainGame {
protected:
    // Clearing the fixture's counting hook lets the game open its real lose window. The result may
    // be null, so callers assert it before use.
    Panel_Lose* LoseWith(int best, int score) {
        Panel_MainGame::openLoseWindow = nullptr;
        Gdm().highest_score(best);
        Gdm().score(score);
        game->LoseAction();
        RunFor(Panel_MainGame::kSweepTime + 1.5f);
        auto* lose = UIManager::Instance().GetWindow<Panel_Lose>(false, false);
        EXPECT_TRUE(lose && lose->IsShown());
        return lose;
    }
    // `under` limits the search to one box, so a label can be checked in the best box and the
    // score box apart. A missing box or node reads as hidden.
    static bool Shown(const Panel_Lose& lose, std::string_view name, std::string_view under = {}) {
        const eng::GameObject* box = under.empty() ? &lose.gameObject() : lose.gameObject().FindDeep(under);
        const eng::GameObject* go = box ? box->FindDeep(name) : nullptr;
        return go && go->activeInHierarchy();
    }
};

TEST_F(LoseWindow, ANewBestGetsItsTagAndAnEqualOrLowerScoreDoesNot) {
    struct Case {
        int best, score;
        bool tag;
    };
    // Only 150 over a best of 100 earns the tag; matching 150 does not. The best box shows 150 in
    // all three.
    for (const Case c : {Case{100, 150, true}, Case{150, 150, false}, Case{150, 20, false}}) {
        Panel_Lose* lose = LoseWith(c.best, c.score);
        ASSERT_NE(lose, nullptr);
        // In the best box, in place of its label; the score box keeps its own label, uncovered.
        EXPECT_EQ(Shown(*lose, "txt_newBest", "tra_best"), c.tag) << c.best << " " << c.score;
        EXPECT_EQ(Shown(*lose, "txt_bestLabel", "tra_best"), !c.tag);
        EXPECT_FALSE(Shown(*lose, "txt_newBest", "tra_score"));
        EXPECT_TRUE(Shown(*lose, "txt_scoreLabel", "tra_score"));
        EXPECT_EQ(lose->txt_highest->text, std::to_string(std::max(c.best, c.score)));
        // Restarting closes the window and begins a new game for the next round to lose.
        lose->OnClickCollider(lose->gameObject().FindDeep("btn_restart"), {});
        RunFor(0.5f);
    }
}

TEST_F(LoseWindow, HomeBesideRestartGoesToTheWelcomeScreen) {
    Panel_Lose* lose = LoseWith(0, 40);
    ASSERT_NE(lose, nullptr);
    eng::GameObject* home = lose->gameObject().FindDeep("btn_home");
    ASSERT_NE(home, nullptr);
    const eng::Vec2 p = ScreenOf(*home, home->transform().rect().Center());
    eng::Input::QueuePointerDown(-1, p);
    eng::Input::QueuePointerUp(-1, p);
    RunFor(0.5f);
    UIManager& ui = UIManager::Instance();
    EXPECT_EQ(ui.GetWindow<Panel_Lose>(false, false), nullptr);
    auto* welcome = ui.GetWindow<Panel_Welcome>(false, false);
    ASSERT_NE(welcome, nullptr);
    EXPECT_TRUE(welcome->IsShown());
    EXPECT_EQ(Gdm().mainGame.Get(), nullptr) << "the lost game's window is closed";
    EXPECT_FALSE(Gdm().islose);
    EXPECT_EQ(Gdm().highest_score(), 40) << "the score was kept before going home";
}

TEST_F(LoseWindow, OnceThePostHasLandedTheBoardsHoldTheScoreAndTheShareBeatenShows) {
    rankd::EmbeddedRankService ranks;
    std::string error;
    ASSERT_TRUE(ranks.Start(data.path, kLocalRankHost, error) && VantryRankHelper::SetHost(kLocalRankHost)) << error;
    auto settle = [&](const auto& task) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!task.IsDone() && std::chrono::steady_clock::now() < limit) Frame();
        return task.IsDone();
    };
    for (const auto& [id, score] : {std::pair{"ann", 100}, std::pair{"bo", 200}, std::pair{"cy", 300}})
        ASSERT_TRUE(settle(VantryRankHelper::HttpPost(VantryRankHelper::rankUrl(),
                                                       VantryRankHelper::PostBody(id, id, score, "English"))));
    Gdm().UserName("Kiwi");
    Panel_Lose* lose = LoseWith(0, 250);
    ASSERT_NE(lose, nullptr);
    ASSERT_TRUE(lose->txt_tip);
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!lose->txt_tip->gameObject().activeInHierarchy() && std::chrono::steady_clock::now() < limit) Frame();
    RunFor(0.5f);
    // The boards are asked for again once the post has landed, and answered from the service's
    // thread in real time, which frames can run ahead of on a busy machine: wait for the answer.
    auto holdsThePost = [](const Rank_DragModel* m) {
        return m && !m->rankDatas.empty() && m->rankDatas[0].rankData.scores.size() >= 4;
    };
    while (!(holdsThePost(lose->rank.Get()) && holdsThePost(game->rank.Get())) && std::chrono::steady_clock::now() < limit)
        Frame();
    // Two of the board's four players (the one who just lost among them) have a best below 250.
    EXPECT_EQ(lose->txt_tip->text, "You beat 50% of players worldwide!");
    Rank_DragModel* boards = lose->rank.Get();
    ASSERT_TRUE(boards && boards->rankDatas.size() == 6);
    const Rank_DragModelData& today = boards->rankDatas[0];
    EXPECT_EQ(today.rankData.scores, (std::vector<std::string>{"300", "250", "200", "100"}));
    EXPECT_EQ(today.userRank, "2");
    EXPECT_EQ(today.userScore, "250");
    ASSERT_TRUE(boards->txt_Rank);
    EXPECT_EQ(boards->txt_Rank->text, "2") << "today's page is on show";
    EXPECT_EQ(game->rank->rankDatas.at(0).rankData.scores.size(), 4u) << "the game window's boards too";
    lose->OnClickCollider(lose->gameObject().FindDeep("btn_restart"), {});
    RunFor(0.5f);
}

TEST_F(LoseWindow, WithoutAnAnswerThereIsNoShareLine) {
    // No service at all: the post and the question fail at once.
    Panel_Lose* lose = LoseWith(0, 250);
    ASSERT_NE(lose, nullptr);
    RunFor(1.f);
    ASSERT_TRUE(lose->txt_tip);
    EXPECT_FALSE(lose->txt_tip->gameObject().activeInHierarchy());
    EXPECT_EQ(lose->txt_tip->text, "");
}

}  // namespace
