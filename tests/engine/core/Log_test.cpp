// The logger's threshold: warnings and errors always, each line once a run; information only
// with the log switched on.
#include "engine/core/Log.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {
using eng::Log;
using eng::LogLevel;

// Records what passes the threshold as a level letter and the message, such as "w font missing".
// The source is left out, so tests compare level and text only.
struct LogThreshold : ::testing::Test {
    void SetUp() override {
        Log::SetSink([this](LogLevel level, std::string_view, std::string_view message) {
            lines.push_back(std::string(level == LogLevel::Info ? "i " : level == LogLevel::Warning ? "w " : "e ") +
                            std::string(message));
        });
    }
    void TearDown() override {
        // The sink captures this fixture, so it must go before the fixture does. The switch is put
        // back on because both are shared by the whole process.
        Log::SetSink({});
        Log::SetEnabled(true);
    }
    std::vector<std::string> lines;
};

TEST_F(LogThreshold, ProblemsPassTheSwitchInformationDoesNot) {
    Log::SetEnabled(false);
    Log::Info("T", "frame drawn");
    Log::Warning("T", "font missing");
    Log::Error("T", "file damaged");
    EXPECT_EQ(lines, (std::vector<std::string>{"w font missing", "e file damaged"}));
    Log::SetEnabled(true);
    Log::Info("T", "frame drawn");
    EXPECT_EQ(lines.back(), "i frame drawn");
}

TEST_F(LogThreshold, StandardErrorHearsOfEachProblemOnce) {
    // Without a sink the lines go to standard error, and there the rule of one line for each
    // problem applies.
    Log::SetSink({});
    Log::SetEnabled(false);
    ::testing::internal::CaptureStderr();
    // Nine calls leave two lines: information is off, and the second and third rounds repeat
    // problems already told.
    for (int frame = 0; frame < 3; ++frame) {
        Log::Info("T", "frame drawn");
        Log::Warning("T", "font missing");
        Log::Error("T", "file damaged");
    }
    Log::Warning("U", "font missing");  // another source: another cause
    EXPECT_EQ(::testing::internal::GetCapturedStderr(),
              "pomelade: font missing\npomelade: file damaged\npomelade: font missing\n");
    Log::SetEnabled(true);  // --log: with level and source
    ::testing::internal::CaptureStderr();
    // A message not used before in this test, so the rule against repeats cannot hold it back.
    Log::Warning("T", "font still missing");
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "[warning] T: font still missing\n");
}

// Once compares the key alone. The second call has another source and another text but the same
// key, so it returns false and writes nothing. The return value tells whether the line was
// written, which is why a fresh key at Info level also gives false while the log is off.
TEST_F(LogThreshold, OneCauseIsOneLineWhateverTheWording) {
    Log::SetEnabled(false);
    EXPECT_TRUE(Log::Once("disk full /d", LogLevel::Error, "Store", "cannot save prefs.sqlite3: the disk is full"));
    EXPECT_FALSE(Log::Once("disk full /d", LogLevel::Error, "Ranks", "cannot open ranks.sqlite3: the disk is full"));
    EXPECT_FALSE(Log::Once("hint", LogLevel::Info, "T", "dropped with the log off"));
    EXPECT_EQ(lines, (std::vector<std::string>{"e cannot save prefs.sqlite3: the disk is full"}));
}

}  // namespace
