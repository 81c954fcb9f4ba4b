/*
 * Checks where the game's data folder lies and that it can be created. The path comes from an
 * override if one is set, else from XDG_DATA_HOME, else from the home folder, with the password
 * database as the last resort. Environment, override and log sink belong to the whole process, so
 * the fixture saves or clears them around each test and gives each a temporary folder of its own.
 * The cases only compare paths, except the last, which lets Ensure touch the disk.
 */
#include "engine/io/DataDir.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "engine/core/Lifetime.h"
#include "engine/core/Log.h"

namespace {
namespace fs = std::filesystem;
using eng::DataDir;

// Saves the variables DataDir reads and puts them back, so each case sets exactly what it names.
class DataDirTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            // Copies the value, as the pointer from getenv may not survive later changes. An unset
            // variable is kept as nullopt, apart from one that is set but empty.
            m_Saved.emplace_back(value ? std::optional<std::string>(value) : std::nullopt);
        }
        std::string pattern = (fs::temp_directory_path() / "pomelade-datadir-XXXXXX").string();
        // mkdtemp replaces the X characters in place, so the pattern holds the real folder name
        // only after this call.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_Dir = pattern;
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel level, std::string_view, std::string_view message) {
            // Keeps errors only, so a test can count them without information lines getting in.
            if (level == eng::LogLevel::Error) m_Errors.emplace_back(message);
        });
    }
    void TearDown() override {
        // The sink captures this fixture and must be removed before it is destroyed.
        eng::Log::SetSink({});
        DataDir::SetOverride({});
        for (std::size_t i = 0; i < std::size(kVariables); ++i) Set(kVariables[i], m_Saved[i]);
        // With an error code, remove_all reports a failure without throwing out of the teardown.
        std::error_code ec;
        fs::remove_all(m_Dir, ec);
    }
    // A nullopt removes the variable, while an empty text sets it to empty. The XDG cases need
    // both.
    static void Set(const char* name, const std::optional<std::string>& value) {
        if (value) {
            setenv(name, value->c_str(), 1);
        } else {
            unsetenv(name);
        }
    }

    static constexpr const char* kVariables[] = {"XDG_DATA_HOME", "HOME", "APPDATA"};
    // Runs parallel to kVariables: entry i is the saved value of name i.
    std::vector<std::optional<std::string>> m_Saved;
    fs::path m_Dir;
    std::vector<std::string> m_Errors;
};

struct EnvCase {
    std::optional<std::string> xdg;
    std::optional<std::string> home;
    fs::path expected;
};

TEST_F(DataDirTest, FollowsTheXdgRules) {
    const EnvCase cases[] = {
        {"/data/xdg", "/home/pip", "/data/xdg/pomelade"},
        {std::nullopt, "/home/pip", "/home/pip/.local/share/pomelade"},
        {"", "/home/pip", "/home/pip/.local/share/pomelade"},              // empty counts as unset
        {"relative/xdg", "/home/pip", "/home/pip/.local/share/pomelade"},  // so does a relative path
    };
    for (const EnvCase& c : cases) {
        Set("XDG_DATA_HOME", c.xdg);
        Set("HOME", c.home);
        // Path is asked again after each change of the environment, so an answer remembered from
        // an earlier case would fail here.
        EXPECT_EQ(DataDir::Path(), c.expected) << "XDG_DATA_HOME=" << c.xdg.value_or("<unset>");
    }
}

TEST_F(DataDirTest, NoHomeVariableTakesTheHomeOfThePasswordDatabase) {
    Set("XDG_DATA_HOME", std::nullopt);
    Set("HOME", std::nullopt);
    // All three variables are cleared, so none of them can supply the folder and the user's entry
    // in the password database has to.
    Set("APPDATA", std::nullopt);
    const passwd* entry = getpwuid(getuid());
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(DataDir::Path(), fs::path(entry->pw_dir) / ".local" / "share" / "pomelade");
    }

// Setting an empty path clears the override and brings the environment's answer back.
TEST_F(DataDirTest, OverrideWinsUntilClearedOrShutdown) {
    Set("XDG_DATA_HOME", "/data/xdg");
    DataDir::SetOverride(m_Dir / "custom");
    EXPECT_EQ(DataDir::Path(), m_Dir / "custom");

    DataDir::SetOverride({});
    EXPECT_EQ(DataDir::Path(), "/data/xdg/pomelade");

    // Relative to the folder it was given in, even after the current folder changes.
    const fs::path before = fs::current_path();
    // The override is made absolute when it is set. Going back to the old folder before asking
    // shows this: a path resolved late would give before / "saves" instead of m_Dir / "saves".
    fs::current_path(m_Dir);
    DataDir::SetOverride("saves");
    fs::current_path(before);
    EXPECT_EQ(DataDir::Path(), m_Dir / "saves");

    // The shutdown hooks drop the override too, so it does not carry over into the next run.
    eng::Lifetime::RunShutdownHooks();
    EXPECT_EQ(DataDir::Path(), "/data/xdg/pomelade");
}

TEST_F(DataDirTest, EnsureCreatesTheFolderOrSaysWhyNot) {
    DataDir::SetOverride(m_Dir / "a" / "b" / "pomelade");
    EXPECT_TRUE(DataDir::Ensure());
    EXPECT_TRUE(fs::is_directory(m_Dir / "a" / "b" / "pomelade"));
    EXPECT_TRUE(DataDir::Ensure());  // already there
    EXPECT_TRUE(m_Errors.empty());

    // A file in the way stops even root; it must not be touched.
    std::ofstream(m_Dir / "blocker") << "mine";
    // Two ways for a file to block the folder: it has the very name wanted, or it stands where a
    // parent folder should be. Each must give exactly one error naming the path.
    for (const fs::path& path : {m_Dir / "blocker", m_Dir / "blocker" / "pomelade"}) {
        m_Errors.clear();
        DataDir::SetOverride(path);
        EXPECT_FALSE(DataDir::Ensure()) << path;
        ASSERT_EQ(m_Errors.size(), 1u) << path;
        EXPECT_THAT(m_Errors[0], ::testing::HasSubstr(path.string()));
    }
    // Ensure must not have replaced the file with a folder to get its way.
    EXPECT_TRUE(fs::is_regular_file(m_Dir / "blocker"));
}

}  // namespace
