// Replays: the file reads back what was written, bit for bit; damaged and hostile files are refused
// with the line that is wrong; the data folder keeps the last 20 and the best of each mode; and a
// game the bot played replays to the same end.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include <nlohmann/json.hpp>

#include "game/play/Replay.h"
#include "support/RunGame.h"

namespace fs = std::filesystem;
using replay::Kind;

namespace {
replay::Replay Sample() {
    replay::Replay r;
    r.version = "1.2.3";
    r.seed = 281059975066167ull;
    r.checkPoint = 4;
    r.screenWidth = 1280;
    r.screenHeight = 1024;
    r.nextFruitSeconds = 0.2f;
    r.weights = {9, 8, 7, 6, 5, 0, 0, 0, 0, 0, 0};
    r.guide = true;
    r.start = replay::Start::RestartLate;
    // Values with no short decimal form: they must still read back exactly.
    r.events = {{0, Kind::Hold, 0}, {12, Kind::Aim, -135.29161f}, {12, Kind::Move, 1.f / 3},
                {40, Kind::Drop, -0.1f * 3}, {41, Kind::DeclineRevive, 0, true}, {41, Kind::Knife}, {42, Kind::GuideSkipped, 0, true}};
    r.ticks = 900;
    r.score = 77;
    r.drops = 1;
    r.pile = {{3, 297.36453f, 118.32121f}, {11, -1e-7f, 5e6f}};
    return r;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}
}  // namespace

TEST(ReplayFile, ReadsBackExactlyWhatWasWritten) {
    const replay::Replay r = Sample();
    replay::Replay back;
    std::string error;
    ASSERT_TRUE(replay::Read(replay::Write(r), back, error)) << error;
    EXPECT_EQ(back, r);
    EXPECT_NE(replay::Write(r).find("e 41 x\n"), std::string::npos) << "a click before the physics step is marked";
    // A file from before restarts were told apart began in a new window.
    ASSERT_TRUE(replay::Read(Replace(replay::Write(r), "start restart-late\n", ""), back, error)) << error;
    EXPECT_EQ(back.start, replay::Start::Fresh);
}

// The files hold the text compressed; a reader takes both forms, and compressed bytes that are
// damaged or inflate past the cap are refused, never held whole.
TEST(ReplayFile, CompressedFilesReadBackAndHostileOnesAreRefused) {
    const std::string text = replay::Write(Sample());
    const std::string packed = replay::Compress(text);
    EXPECT_LT(packed.size(), text.size());
    struct Case {
        std::string bytes;
        bool ok;
        std::string says;
    };
    const Case cases[] = {
        {packed, true, ""},
        {text, true, ""},  // a file written before replays were compressed
        {packed.substr(0, packed.size() / 2), false, "damaged or cut short"},
        {packed + "trailing", false, "damaged"},
        {replay::Compress(std::string(replay::kMaxBytes + 10, 'e')), false, "more than"},
    };
    for (const Case& c : cases) {
        std::string out, error;
        EXPECT_EQ(replay::Uncompress(c.bytes, out, error), c.ok) << c.says;
        if (c.ok) EXPECT_EQ(out, text);
        else EXPECT_NE(error.find(c.says), std::string::npos) << error;
    }
}

TEST(ReplayFile, RefusesDamagedAndHostileFilesSayingWhy) {
    const std::string good = replay::Write(Sample());
    struct Case {
        std::string text;
        std::string says;
    };
    const Case cases[] = {
        {"", "empty"},
        {"PK\x03\x04 not a replay", "not a replay"},
        {Replace(good, "pomelade-replay 1", "pomelade-replay 2"), "not a replay"},
        {Replace(good, "seed 281059975066167\n", ""), "lacks"},
        {Replace(good, "end 900 77 1\n", ""), "the final pile comes after"},
        {Replace(good, "e 40 D", "e 4 D"), "back in time"},
        {Replace(good, "e 40 D -0.3", "e 40 D nan"), "finite"},
        {Replace(good, "e 41 K", "e 41 Q"), "known kind"},
        {Replace(good, "e 41 K", "e 41 K 5"), "none"},
        {Replace(good, "e 0 H 0", "e 0 H 2"), "a hold is 0 or 1"},
        {Replace(good, "start restart-late", "start restart-soon"), "the start is"},
        {Replace(good, "start restart-late\n", "start fresh\nstart restart-late\n"), "repeated"},
        {Replace(good, "end 900", "end 99999999"), "the end is the ticks"},
        {Replace(good, "end 900", "end 20"), "after the end"},
        {Replace(good, "fruit 3", "fruit 12"), "level from 1 to 11"},
        {Replace(good, "mode checkpoint 4", "mode checkpoint -1"), "the mode"},
        {Replace(good, "screen 1280 1024", "screen 1280 99999999999"), "the screen"},
        {Replace(good, "version 1.2.3\n", "version 1.2.3\nversion 9\n"), "repeated"},
        {good + "e 950 D 1\n", "only the final pile"},
        {std::string(replay::kMaxBytes + 1, 'e'), "larger than"},
    };
    for (const Case& c : cases) {
        replay::Replay out;
        out.score = 5;
        std::string error;
        EXPECT_FALSE(replay::Read(c.text, out, error)) << c.says;
        EXPECT_NE(error.find(c.says), std::string::npos) << "\"" << error << "\" lacks \"" << c.says << "\"";
        EXPECT_EQ(out, replay::Replay{}) << "nothing half read is kept";
    }
    // An input count over the cap is refused before it is all held.
    std::string many = Replace(good, "end 900 77 1\n", "");
    for (size_t i = 0; i <= replay::kMaxEvents; ++i) many += "e 50 K\n";
    replay::Replay out;
    std::string error;
    EXPECT_FALSE(replay::Read(many, out, error));
}

TEST(ReplayFolder, KeepsTheLastTwentyAndTheBestOfEachMode) {
    const fs::path folder = fs::temp_directory_path() / ("pomelade-replays-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    replay::Replay r = Sample();
    std::string error;
    for (int i = 1; i <= 23; ++i) {
        r.checkPoint = i % 2 ? 0 : 4;
        r.score = i == 7 ? 1000 : i;  // the best endless game comes early and stays
        ASSERT_TRUE(replay::Keep(folder, r, error)) << error;
    }
    int last = 0;
    for (const auto& e : fs::directory_iterator(folder)) last += e.path().filename().string().rfind("last-", 0) == 0;
    EXPECT_EQ(last, 20);
    EXPECT_FALSE(fs::exists(folder / "last-00000003.replay"));
    EXPECT_TRUE(fs::exists(folder / "last-00000004.replay"));
    replay::Replay best;
    ASSERT_TRUE(replay::Load(folder / "best-endless.replay", best, error)) << error;
    EXPECT_EQ(best.score, 1000);
    ASSERT_TRUE(replay::Load(folder / "best-checkpoint-4.replay", best, error)) << error;
    EXPECT_EQ(best.score, 22);
    // A damaged best gives way to the next game, with a warning, instead of stopping the keeping.
    std::ofstream(folder / "best-endless.replay") << "garbage";
    r.checkPoint = 0;
    r.score = 3;
    EXPECT_TRUE(replay::Keep(folder, r, error)) << error;
    ASSERT_TRUE(replay::Load(folder / "best-endless.replay", best, error)) << error;
    EXPECT_EQ(best.score, 3);
    fs::remove_all(folder);
}

namespace {
struct ReplayRun : ProgramRunTest {
    /// Plays `file` in a new program: its report.
    nlohmann::json Replayed(const fs::path& file) {
        const RunResult played = RunGame("--headless --replay '" + file.string() + "' --report -");
        EXPECT_EQ(played.status, 0) << played.out;
        auto report = nlohmann::json::parse(played.out, nullptr, false);
        EXPECT_FALSE(report.is_discarded()) << played.out;
        return report;
    }
};
}  // namespace

// The bot's first game of a run, played back headless: the same end tick, score, drops and pile.
TEST_F(ReplayRun, ABotGameReplaysToTheSameEndAndForeignFilesAreRefused) {
    const RunResult game = Run("--autoplay 1 --seed 11 --report /dev/null", "a");
    ASSERT_EQ(game.status, 0) << game.out;
    const fs::path file = dir / "a" / "replays" / "last-00000001.replay";
    ASSERT_TRUE(fs::exists(file)) << game.out;
    EXPECT_LT(fs::file_size(file), 32 * 1024) << "a replay stays small";

    const RunResult played = RunGame("--headless --replay '" + file.string() + "' --report -");
    ASSERT_EQ(played.status, 0) << played.out;
    const auto report = nlohmann::json::parse(played.out, nullptr, false);
    ASSERT_FALSE(report.is_discarded()) << played.out;
    EXPECT_TRUE(report["ended"].get<bool>()) << report;
    EXPECT_EQ(report["score"], report["recorded"]["score"]);
    EXPECT_GT(report["score"].get<int>(), 0);
    EXPECT_EQ(report["pile_error"].get<double>(), 0.0) << report;

    // Another version's replay, and a damaged one, are refused with a line that says why.
    replay::Replay kept;
    std::string error;
    ASSERT_TRUE(replay::Load(file, kept, error)) << error;
    std::string text = replay::Write(kept);
    const size_t v = text.find("version ");
    const std::string other = text.substr(0, v) + "version 0.0.0-other" + text.substr(text.find('\n', v));
    std::ofstream(dir / "other.replay") << other;
    const RunResult refused = RunGame("--headless --replay '" + (dir / "other.replay").string() + "' --report -");
    EXPECT_EQ(refused.status, 2);
    EXPECT_NE(refused.out.find("was recorded by version 0.0.0-other"), std::string::npos) << refused.out;
    std::ofstream(dir / "cut.replay") << text.substr(0, text.size() / 2);
    const RunResult cut = RunGame("--headless --replay '" + (dir / "cut.replay").string() + "'");
    EXPECT_EQ(cut.status, 2);
    EXPECT_NE(cut.out.find("cut.replay: "), std::string::npos) << cut.out;
}

// Games after the first of a run (Restart after a loss, Next after a passed check point) begin in a
// window, a physics world and a shake that earlier games have used, and a first game may skip its
// demonstration: each still replays in a new program to the same end.
TEST_F(ReplayRun, EveryGameOfARunReplaysNotOnlyTheFirst) {
    const struct {
        const char* args;
        const char* mode;  // of the last game
    } runs[] = {{"--autoplay 3 --seed 7 --bot-skip-guide", "endless"},
                {"--autoplay 3 --seed 5 --checkpoint 1 --bot-knife", "checkpoint-3"}};
    for (const auto& run : runs) {
        SCOPED_TRACE(run.args);
        const RunResult games = Run(std::string(run.args) + " --report /dev/null", run.mode);
        ASSERT_EQ(games.status, 0) << games.out;
        int restarted = 0;
        for (int i = 1; i <= 3; ++i) {
            const fs::path file = dir / run.mode / "replays" / ("last-0000000" + std::to_string(i) + ".replay");
            replay::Replay recorded;
            std::string error;
            ASSERT_TRUE(replay::Load(file, recorded, error)) << error;
            restarted += recorded.start != replay::Start::Fresh;
            // The first endless game's demonstration was tapped away: the replay skips it there too.
            if (i == 1 && std::string(run.mode) == "endless") {
                EXPECT_TRUE(std::any_of(recorded.events.begin(), recorded.events.end(),
                                        [](const replay::Event& e) { return e.kind == Kind::GuideSkipped; }));
            }
            const nlohmann::json report = Replayed(file);
            EXPECT_TRUE(report.value("ended", false)) << "game " << i << ": " << report;
            EXPECT_EQ(report["score"], recorded.score) << "game " << i;
            EXPECT_EQ(report["drops"], recorded.drops) << "game " << i;
            EXPECT_EQ(report.value("pile_error", -1.0), 0.0) << "game " << i;
            if (i == 3) {
                EXPECT_EQ(report["mode"], run.mode);
            }
        }
        EXPECT_EQ(restarted, 2) << "the second and third games began by a restart";
    }
}
