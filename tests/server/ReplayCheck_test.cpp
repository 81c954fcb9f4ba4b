// POST /replay: a replay is played by the game program in a bounded child; a real game's score
// becomes verified and shows on --verified-only world boards (also after a restart of the
// service), a posted score without one never does, and hostile replays are refused within their caps while the service keeps answering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <future>
#include <string>

#include <nlohmann/json.hpp>

#include "game/play/Replay.h"
#include "server/ReplayVerifier.h"
#include "support/RunGame.h"
#include "ServiceFixture.h"

namespace fs = std::filesystem;
using namespace servicetest;

namespace {
struct ReplayCheck : ServiceTest {
    std::unique_ptr<rankd::ReplayVerifier> verifier;

    void StartChecking(double seconds = 10) {
        rankd::ServiceDef def;
        def.verifiedOnly = true;
        def.postsPerMinute = 0;
        Start(def);
        rankd::VerifierDef v;
        v.player = std::string(POMELADE_BINARY_DIR) + "/pomelade";
        v.seconds = seconds;
        verifier = std::make_unique<rankd::ReplayVerifier>(v);
        service->SetVerifier(verifier.get());
    }
    rankd::ServiceResponse PostReplay(const std::string& user, const std::string& text) {
        return service->Handle({"POST", rankd::kReplayPath, nlohmann::json{{"UserID", user}, {"Replay", text}}.dump(),
                                "10.0.0.2"});
    }
    /// A real game, played by the bot in its own data folder: its replay's text.
    std::string BotGameReplay() {
        const fs::path data = dir / "game";
        const RunResult r = RunGame("--data-dir '" + data.string() + "' --autoplay 1 --seed 3 --report /dev/null");
        EXPECT_EQ(r.status, 0) << r.out;
        // The file is compressed; the game posts the text.
        replay::Replay game;
        std::string error;
        EXPECT_TRUE(replay::Load(data / "replays" / "last-00000001.replay", game, error)) << error;
        return replay::Write(game);
    }
};

int ScoreOf(const std::string& replayText) {
    const size_t end = replayText.find("\nend ");
    return end == std::string::npos ? -1 : std::atoi(replayText.c_str() + replayText.find(' ', end + 5) + 1);
}
}  // namespace

TEST_F(ReplayCheck, AReplayedGameShowsOnVerifiedBoardsAndABareScoreNever) {
    StartChecking();
    const std::string game = BotGameReplay();
    const int score = ScoreOf(game);
    ASSERT_GT(score, 0) << game.substr(0, 200);

    ASSERT_EQ(Score("cheat", "Cheat", 999999).status, 200);
    ASSERT_EQ(Score("honest", "Honest", score).status, 200);
    EXPECT_EQ(BoardText(5), "{\"Rank\":[]}") << "nothing is verified yet";
    // The replay does not make someone else's score verified, nor a score it did not reach.
    ASSERT_EQ(Score("other", "Other", score + 1).status, 200);

    const auto start = std::chrono::steady_clock::now();
    const rankd::ServiceResponse answer = PostReplay("honest", game);
    ASSERT_EQ(answer.status, 200) << answer.body;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2)) << "played within 2 s of the post";
    const std::string board = BoardText(5);
    EXPECT_NE(board.find("\"Honest\""), std::string::npos) << board;
    EXPECT_EQ(board.find("Cheat"), std::string::npos) << board;
    EXPECT_EQ(board.find("Other"), std::string::npos) << board;
    // The country boards are not filtered.
    EXPECT_NE(BoardText(1, "English").find("Cheat"), std::string::npos);

    // The store keeps what was verified: a service started again shows the same boards.
    service.reset();
    store.reset();
    StartChecking();
    EXPECT_EQ(BoardText(5), board);
}

TEST_F(ReplayCheck, HostileReplaysAreRefusedWithinTheirCaps) {
    StartChecking(1);
    const std::string version = [] {
        const RunResult r = RunGame("--version");
        return r.out.substr(r.out.find(' ') + 1, r.out.find('\n') - r.out.find(' ') - 1);
    }();
    struct Case {
        std::string name;
        std::string body;
        int status;
        std::string says;
    };
    const std::string endless = "pomelade-replay 1\nversion " + version + "\nseed 1\nmode endless\nend 540000 5 0\n";
    const Case cases[] = {
        {"not JSON", "{", 400, "not a JSON object"},
        {"no player", nlohmann::json{{"Replay", "x"}}.dump(), 400, "UserID"},
        {"10 MB", nlohmann::json{{"UserID", "a"}, {"Replay", std::string(10 << 20, 'e')}}.dump(), 413, "over"},
        {"garbage", nlohmann::json{{"UserID", "a"}, {"Replay", "\x7f" "ELF garbage"}}.dump(), 422, "refused"},
        {"other version", nlohmann::json{{"UserID", "a"}, {"Replay", "pomelade-replay 1\nversion 0.0.0-x\nseed 1\nmode endless\nend 5 0 0\n"}}.dump(),
         422, "refused"},
        // Three hours of ticks with nothing dropped: killed at the time-out, or stopped by the
        // player itself past its end, whichever comes first.
        {"endless", nlohmann::json{{"UserID", "a"}, {"Replay", endless}}.dump(), 422, "the replay "},
    };
    for (const Case& c : cases) {
        const auto start = std::chrono::steady_clock::now();
        // The service answers others while a replay plays.
        auto replay = std::async(std::launch::async, [&] { return service->Handle({"POST", rankd::kReplayPath, c.body, "10.0.0.3"}); });
        EXPECT_EQ(BoardText(5), "{\"Rank\":[]}") << c.name;
        const rankd::ServiceResponse r = replay.get();
        EXPECT_EQ(r.status, c.status) << c.name << ": " << r.body;
        EXPECT_NE(r.body.find(c.says), std::string::npos) << c.name << ": " << r.body;
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(3)) << c.name;
    }
    EXPECT_EQ(LogCount("refused POST /replay"), std::size(cases));
}

TEST_F(ReplayCheck, AServiceWithoutAPlayerRefusesReplays) {
    Start();
    const rankd::ServiceResponse r = PostReplay("a", "anything");
    EXPECT_EQ(r.status, 501);
}
