// The program as a player or a script starts it: flags, start-up, and what stops it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <iterator>

#include "support/RunGame.h"

namespace fs = std::filesystem;

namespace {
// Gives each test its own folder, named after the process id and the running test, so that test
// processes running side by side do not share a store. The name can be built in the member
// initializer because GoogleTest sets the current test before it constructs the fixture.
struct StartupTest : ::testing::Test {
    fs::path dir = fs::temp_directory_path() / ("pomelade-start-" + std::to_string(::getpid()) + "-" +
                                                ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { fs::create_directories(dir / "data"); }
    void TearDown() override { fs::remove_all(dir); }
    /// A copy of the built resources to damage.
    fs::path CopyAssets() {
        fs::copy(POMELADE_ASSETS_DIR, dir / "assets", fs::copy_options::recursive);
        return dir / "assets";
    }
    // Ends in a space so that callers can append further flags directly. The quotes keep a folder
    // path containing spaces as one argument.
    std::string Common() const { return "--headless --data-dir '" + (dir / "data").string() + "' "; }
};
}  // namespace

TEST_F(StartupTest, HeadlessRunEndsCleanlyAndLeavesTheStoreBehind) {
    RunResult r = RunGame(Common() + "--frames 100");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_TRUE(r.out.empty()) << r.out;  // release runs write nothing
    EXPECT_TRUE(fs::exists(dir / "data/prefs.sqlite3"));
}

TEST_F(StartupTest, ProgressSetAsideIsToldWithoutLog) {
    // 4096 bytes of 'x' lack the header an SQLite file begins with, so the store cannot be opened
    // as a database.
    std::ofstream(dir / "data/prefs.sqlite3") << std::string(4096, 'x');
    RunResult r = RunGame(Common() + "--frames 30");
    EXPECT_EQ(r.status, 0) << r.out;
    // One line, in the program's own voice, naming both files.
    const std::string file = (dir / "data/prefs.sqlite3").string();
    // rfind with position 0 can match only at the start, so this is a "begins with" check: no
    // other output may come before the warning.
    EXPECT_EQ(r.out.rfind("pomelade: " + file + " is damaged (", 0), 0u) << r.out;
    EXPECT_NE(r.out.find("moved it to " + file + ".damaged-"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(StartupTest, FlagsAreCheckedBeforeAnythingStarts) {
    struct Case {
        std::string args;
        int status;
        std::string says;
    };
    // The large numbers are chosen for what 32-bit wrapping would make of them. 4294967296 is 2^32
    // and would become 0; 4294967796 is 2^32 + 500, so the size would pass as a plausible 500x800.
    const Case cases[] = {
        {"--bogus", 2, "pomelade: unknown flag '--bogus' (see --help)"},
        {"--frames ten", 2, "needs a whole number"},
        // Numbers out of range, overflowing or not finite are refused, not wrapped or clamped.
        {"--frames -5", 2, "flag '--frames' needs a whole number from 1 to 2147483647, not '-5'"},
        {"--frames 4294967296", 2, "not '4294967296'"},
        {"--frames 99999999999999999999", 2, "not '99999999999999999999'"},
        {"--seed -1", 2, "flag '--seed' needs a whole number from 0"},
        {"--autoplay 0", 2, "flag '--autoplay' needs a whole number from 1 to 100000"},
        {"--screenshot x.png --after nan", 2, "flag '--after' needs a finite number"},
        {"--screenshot x.png --after inf", 2, "flag '--after' needs a finite number"},
        {"--screenshot x.png --after -1", 2, "flag '--after' needs a finite number, 0 or more"},
        {"--size 12", 2, "needs WIDTHxHEIGHT"},
        {"--size 4294967796x800", 2, "needs WIDTHxHEIGHT"},
        {"--size -450x800", 2, "needs WIDTHxHEIGHT"},
        {"--lang Klingon", 2, "unknown language 'Klingon'"},
        // An empty path is not "the default".
        {"--data-dir ''", 2, "flag '--data-dir' needs a path, not an empty one"},
        {"--assets ''", 2, "flag '--assets' needs a path"},
        {"--headless --screenshot ''", 2, "flag '--screenshot' needs a path"},
        {"--help", 0, "--screenshot FILE"},
    };
    for (const auto& c : cases) {
        RunResult r = RunGame(c.args);
        EXPECT_EQ(r.status, c.status) << c.args;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << c.args << ": " << r.out;
    }
    // An error is one line.
    RunResult r = RunGame("--bogus");
    // The cases above search for a fragment and would accept extra output; counting newlines pins
    // the error to a single line.
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1);
}

TEST_F(StartupTest, DamagedDataTableStopsStartUpWithItsMessage) {
    const fs::path assets = CopyAssets();
    // Cut short: the reader runs out of bytes.
    fs::resize_file(assets / "Config.bytes", 10);
    RunResult r = RunGame(Common() + "--frames 50 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Config.bytes: Out of struct bound"), std::string::npos) << r.out;
    // Gone altogether.
    fs::remove(assets / "Config.bytes");
    // Only the file name is expected here, since a missing file fails differently from one that is
    // cut short.
    r = RunGame(Common() + "--frames 50 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("Config.bytes"), std::string::npos) << r.out;
}

TEST_F(StartupTest, ABadChecksumStopsStartUpInOneLineNamingTheTable) {
    const fs::path assets = CopyAssets();
    const fs::path table = assets / "Config.bytes";
    {
        // Opening for both reading and writing keeps the existing bytes; writing alone would empty
        // the file. The length stays the same, so the table fails on its checksum and not by
        // running out of bytes as a shortened one does.
        std::fstream bytes(table, std::ios::in | std::ios::out | std::ios::binary);
        bytes.seekp(static_cast<std::streamoff>(fs::file_size(table) / 2));
        bytes.put('\x7f');  // a byte of the body: the header no longer matches it
    }
    RunResult r = RunGame(Common() + "--frames 50 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    // Compares the whole output, so a second line or any other warning fails the test as well.
    EXPECT_EQ(r.out, "pomelade: " + table.string() + ": combine file crack! (wrong checksum)\n");
}

// What the game would miss later is said at start-up, one line each naming the file, without
// --log: a window template (Play would do nothing), a sound, every font.
TEST_F(StartupTest, ADamagedResourceIsOneLineAtStartUpNamingIt) {
    const fs::path assets = CopyAssets();
    const struct {
        const char* file;
        const char* says;
    } cases[] = {
        {"UIPrefabs/MainGame/Panel_MainGame.json", "invalid JSON"},
        {"UIPrefabs/Lose/Panel_Lose.json", "invalid JSON"},
        {"Sounds/bgm_tile.wav", "not a readable WAV file"},
    };
    // Each round damages one file and puts the kept copy back at the end. Without that, the second
    // run would report two files and the count of one line would fail.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const fs::path file = assets / c.file;
        fs::copy_file(file, dir / "kept", fs::copy_options::overwrite_existing);
        // One text serves all three cases: it is not valid JSON, and although it starts with RIFF
        // it has no WAV content after that.
        std::ofstream(file, std::ios::trunc) << "RIFF{ damaged";
        RunResult r = RunGame(Common() + "--frames 60 --assets '" + assets.string() + "'");
        EXPECT_EQ(r.status, 0) << r.out;
        EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
        EXPECT_NE(r.out.find(file.string()), std::string::npos) << r.out;
        EXPECT_NE(r.out.find(c.says), std::string::npos) << r.out;
        fs::copy_file(dir / "kept", file, fs::copy_options::overwrite_existing);
    }
    // Fontconfig reads the file named by FONTCONFIG_FILE in place of the system configuration. The
    // only font folder listed is one that is never created, so no font can be found, whatever the
    // machine has installed. The cache also stays inside the test folder.
    const fs::path fonts = dir / "no-fonts.conf";
    std::ofstream(fonts) << "<?xml version=\"1.0\"?>\n<fontconfig><dir>" << (dir / "none").string()
                         << "</dir><cachedir>" << (dir / "fc").string() << "</cachedir></fontconfig>\n";
    ::setenv("FONTCONFIG_FILE", fonts.c_str(), 1);
    // Runs on the undamaged resources, with no --assets flag, so the missing fonts are the only
    // thing to report.
    RunResult r = RunGame(Common() + "--frames 30");
    ::unsetenv("FONTCONFIG_FILE");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "pomelade: no font found for language \"en\"; texts are not drawn\n");
}

// A player starting the game from the desktop menu sees no exit status: a bad setting is a warning
// and its default, never the end.
TEST_F(StartupTest, ABadLeaderboardSettingIsWarnedAboutAndTheDefaultUsed) {
    // The program looks for pomelade/settings.json below XDG_CONFIG_HOME, so the variable set
    // below points at the parent folder "config".
    fs::create_directories(dir / "config/pomelade");
    std::ofstream(dir / "config/pomelade/settings.json") << R"({"rank_host": "not a host!"})";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);
    RunResult r = RunGame(Common() + "--frames 30");
    ::unsetenv("XDG_CONFIG_HOME");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "pomelade: the rank_host setting 'not a host!' is not a host name; using the default (this "
                     "computer's own boards)\n");
    // The warning alone would not show which service was chosen; the local boards file existing
    // shows that the default was really put to use.
    EXPECT_TRUE(fs::exists(dir / "data" / "ranks.sqlite3")) << "the default: this computer's own boards";
}

// Unlike the damaged templates of the main game and lose windows, which cost one warning and leave
// the exit status at 0, a broken welcome template ends the program with status 1.
TEST_F(StartupTest, ABrokenWelcomeTemplateStopsStartUpNamingTheFile) {
    const fs::path assets = CopyAssets();
    const fs::path welcome = assets / "UIPrefabs/Welcome/Panel_Welcome.json";
    std::ofstream(welcome, std::ios::trunc) << "{ not json";
    RunResult r = RunGame(Common() + "--frames 50 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 1) << r.out;
    EXPECT_NE(r.out.find(welcome.string()), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(StartupTest, ADamagedAtlasIsToldOnceNamingTheFile) {
    const fs::path assets = CopyAssets();
    for (const char* atlas : {"UI", "Watermelon"}) {
        const fs::path png = assets / "Atlas" / (std::string(atlas) + ".png");
        // 100 bytes keep the PNG signature and header but cut off the image data, so the file
        // still looks like a PNG until it is decoded.
        fs::resize_file(png, 100);
    }
    RunResult r = RunGame(Common() + "--frames 120 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    for (const char* atlas : {"UI", "Watermelon"}) {
        // The image is what was damaged, but the message names the atlas by its .json file, so
        // that is the path searched for.
        const std::string line = "atlas " + (assets / "Atlas" / (std::string(atlas) + ".json")).string();
        const size_t at = r.out.find(line);
        EXPECT_NE(at, std::string::npos) << r.out;
        // Searches again from one character past the first match; finding nothing means the line
        // appeared once, even though the run lasts 120 frames.
        EXPECT_EQ(r.out.find(line, at + 1), std::string::npos) << "told more than once: " << r.out;
    }
}

// Starts the program with fork and exec because the test needs the child's process id to signal
// it. The run asks for 1000 games, far more than can finish before the signal comes. The test
// waits up to about five seconds (500 waits of 10 ms) for the store file to appear, then signals
// and checks that the report was written and the store closed.
TEST_F(StartupTest, SigintAndSigtermEndAHeadlessRunAsANormalEndDoes) {
    for (const int signal : {SIGINT, SIGTERM}) {
        // Separate folders per signal: with a shared one, the store left by the first round would
        // end the second round's wait at once, before its program had started.
        const fs::path data = dir / ("data-" + std::to_string(signal));
        const fs::path report = dir / ("report-" + std::to_string(signal) + ".json");
        const std::string binary = std::string(POMELADE_BINARY_DIR) + "/pomelade";
        // Named strings, made before the fork, keep the character pointers handed to execl valid
        // until the program is replaced.
        const std::string dataArg = data.string(), reportArg = report.string();
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::setenv("SDL_VIDEODRIVER", "", 1);
            const int null = ::open("/dev/null", O_WRONLY);
            ::dup2(null, 1);
            ::execl(binary.c_str(), binary.c_str(), "--autoplay", "1000", "--autoplay-frames", "60", "--data-dir",
                    dataArg.c_str(), "--report", reportArg.c_str(), static_cast<char*>(nullptr));
            // Reached only if execl fails. _exit leaves without running the exit handlers and
            // buffer flushes copied from the test process, and 127 then fails the status check
            // below.
            _exit(127);
        }
        // The store opens in the first frames: the run is under way.
        for (int i = 0; i < 500 && !fs::exists(data / "prefs.sqlite3"); ++i) ::usleep(10000);
        ASSERT_EQ(::kill(child, signal), 0);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        // A process ended by the signal's default action has no exit status, so this must hold
        // before WEXITSTATUS means anything.
        ASSERT_TRUE(WIFEXITED(status)) << "killed by the signal " << signal;
        EXPECT_EQ(WEXITSTATUS(status), 0);
        std::ifstream in(report);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        // The games were cut short, yet the report must still be written on the way out.
        EXPECT_NE(text.find("\"games\""), std::string::npos) << text;
        // Closed: the store's log was written back into the file and removed.
        EXPECT_TRUE(fs::exists(data / "prefs.sqlite3"));
        EXPECT_FALSE(fs::exists(data / "prefs.sqlite3-wal"));
    }
}

TEST_F(StartupTest, MissingInterfaceRootStopsStartUp) {
    const fs::path assets = CopyAssets();
    // The other window templates stay in place, so the failure comes from the interface root
    // alone.
    fs::remove(assets / "UIPrefabs/UI Root.json");
    RunResult r = RunGame(Common() + "--frames 50 --assets '" + assets.string() + "'");
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.out.find("UIManager : Can not find UIRoot!"), std::string::npos) << r.out;
}

TEST_F(StartupTest, NoDisplaySuggestsHeadless) {
    // Spells out its flags because Common() would add --headless, the very flag the error is meant
    // to suggest.
    RunResult r = RunGame("--frames 5 --data-dir '" + (dir / "data").string() + "'");
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.out.find("--headless"), std::string::npos) << r.out;
    EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 1) << r.out;
}

TEST_F(StartupTest, ScreenshotIsWrittenHeadless) {
    const fs::path png = dir / "shot.png";
    RunResult r = RunGame(Common() + "--frames 10 --screenshot '" + png.string() + "'");
    EXPECT_EQ(r.status, 0) << r.out;
    ASSERT_TRUE(fs::exists(png));
    std::ifstream in(png, std::ios::binary);
    // Zero-filled, so a file shorter than eight bytes compares unequal instead of leaving stray
    // values.
    char magic[8] = {};
    in.read(magic, 8);
    // The eight bytes are the PNG signature. The length is given because the array has no
    // terminating zero.
    EXPECT_EQ(std::string(magic, 8), std::string("\x89PNG\r\n\x1a\n", 8));
}
