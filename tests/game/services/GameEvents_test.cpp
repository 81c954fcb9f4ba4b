// The events a played game sends, read back from the events file of the data folder as a player's
// game writes it.
#include <fstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/services/AnalyticsSDKManager.h"
#include "support/RunGame.h"
#include "tests/game/play/MainGameFixture.h"
#include "tests/game/services/EventsFile.h"

namespace {
using namespace maingame_test;
using eventstest::Events;

class GameEvents : public MainGame {
protected:
    std::vector<std::string> Sent() const { return Events(data.path / "events.jsonl"); }
    /// The events sent since the last call.
    std::vector<std::string> New() {
        std::vector<std::string> all = Sent();
        std::vector<std::string> fresh(all.begin() + static_cast<long>(std::min(m_Seen, all.size())), all.end());
        m_Seen = all.size();
        return fresh;
    }
    /// "s_game_finish" with its time rounded to tenths, for comparing.
    static std::string Rounded(const std::string& finish) {
        const size_t at = finish.find("time=");
        if (at == std::string::npos) return finish;
        const size_t end = finish.find(' ', at);
        const double t = std::stod(finish.substr(at + 5, end - at - 5));
        char text[32];
        std::snprintf(text, sizeof text, "%.1f", t);
        return finish.substr(0, at + 5) + text + finish.substr(end);
    }

private:
    size_t m_Seen = 0;
};

TEST_F(GameEvents, StartUpThenLossRevivalAndTheGameLengthSinceTheRevival) {
    ASSERT_TRUE(AnalyticsSDKManager::Instance().IsAnalyticsInited());
    // The window opened straight from start-up here (no Play click), so no game start yet.
    EXPECT_EQ(New(), (std::vector<std::string>{"SDK AnalyticsInit=Success", "fb_mobile_activate_app"}));

    game->offerRevival = true;
    RunFor(1.7f);  // 2 s since the game started
    game->LoseAction();
    std::vector<std::string> lost = New();
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(lost[0], "fb_mobile_level_achieved level=0");
    EXPECT_EQ(Rounded(lost[1]), "s_game_finish time=2.0 num=0");

    RunFor(0.5f);
    Click("btn_alive");
    EXPECT_EQ(New(), (std::vector<std::string>{"s_video_reward type=prop1", "s_game_start stage=2", "s_relive_click"}));

    RunFor(0.85f);  // 1 s after the revival (the click took 0.15 s)
    game->LoseAction();
    lost = New();
    ASSERT_EQ(lost.size(), 2u);
    EXPECT_EQ(Rounded(lost[1]), "s_game_finish time=1.0 num=1");
}

TEST_F(GameEvents, RestartFromThePauseAndTheWayHome) {
    New();
    Click("btn_pause");
    RunFor(0.4f);
    Click("btn_restart");
    EXPECT_EQ(New(), (std::vector<std::string>{"s_retry_click status=0", "s_game_start stage=2"}));
    RunFor(0.4f);
    Click("btn_pause");
    RunFor(0.4f);
    Click("btn_main");
    EXPECT_EQ(New(), std::vector<std::string>{"s_return_click"});
}

TEST_F(GameEvents, TenMoreFruitsCountAsARevival) {
    OpenCheckPoint(1);
    Tap(FieldPoint(0));
    RunFor(4.5f);
    New();
    Click("btn_stepAlive");
    EXPECT_EQ(New(), (std::vector<std::string>{"s_video_reward type=prop3", "s_game_start stage=2", "s_relive_click"}));
}

TEST_F(GameEvents, TheSocialSdkHasEachEventOnce) {
    game->LoseAction();
    std::vector<std::string> names;
    for (const auto& e : Events(data.path / "events.jsonl", "social")) names.push_back(e.substr(0, e.find(' ')));
    // The activation reached it at start-up; the replay after "SDK" does not send it again.
    EXPECT_EQ(names, (std::vector<std::string>{"fb_mobile_activate_app", "fb_mobile_level_achieved", "s_game_finish"}));
}

// The program as a script runs it: two bot games print their events, the same each time.
struct EventsRun : ProgramRunTest {};

TEST_F(EventsRun, TwoBotGamesPrintTheirEventsInOrderTheSameEachTime) {
    std::vector<std::string> runs[2];
    for (int i = 0; i < 2; ++i) {
        const std::string name = "run" + std::to_string(i);
        const std::filesystem::path lines = dir / (name + ".jsonl");
        RunResult r = Run("--headless --autoplay 2 --seed 4 --events '" + lines.string() + "'", name);
        ASSERT_EQ(r.status, 0) << r.out;
        runs[i] = Events(lines);
        EXPECT_EQ(runs[i], Events(dir / name / "events.jsonl")) << "the mirror has what the events file has";
    }
    EXPECT_EQ(runs[0], runs[1]);
    std::vector<std::string> names;
    for (const auto& e : runs[0]) names.push_back(e.substr(0, e.find(' ')));
    EXPECT_EQ(names, (std::vector<std::string>{"SDK", "fb_mobile_activate_app", "s_game_start", "fb_mobile_level_achieved",
                                               "s_game_finish", "s_retry_click", "s_game_start", "fb_mobile_level_achieved",
                                               "s_game_finish"}));
    EXPECT_EQ(runs[0][2], "s_game_start stage=2");
    EXPECT_EQ(runs[0][5], "s_retry_click status=1");
    EXPECT_EQ(runs[0][6], "s_game_start stage=3");

    // Standard output takes the lines too; a file that cannot be written stops the launch.
    RunResult out = Run("--headless --frames 30 --events -", "stdout");
    EXPECT_NE(out.out.find(R"("name":"fb_mobile_activate_app")"), std::string::npos) << out.out;
    RunResult bad = Run("--headless --frames 3 --events '" + (dir / "no/such/folder/x").string() + "'", "bad");
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.out.find("flag '--events' needs a file"), std::string::npos) << bad.out;
}

}  // namespace
