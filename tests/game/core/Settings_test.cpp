/*
 * Checks how settings are layered and looked up. Load reads a defaults file, then the user's file
 * under XDG_CONFIG_HOME, and Get returns the result as text. The values are static state shared by
 * the whole process, so both tests finish with Clear() to leave nothing for the next one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "game/core/Settings.h"

namespace fs = std::filesystem;

TEST(Settings, UserFileOverridesDefaultsKeyByKeyAndABadFileIsIgnoredWhole) {
    const fs::path dir = fs::temp_directory_path() / ("pomelade-settings-" + std::to_string(::getpid()));
    fs::create_directories(dir / "config/pomelade");
    std::ofstream(dir / "defaults.json") << R"({"// note": "x", "rank_host": "", "ca_file": "a.pem", "video_available": true})";
    std::ofstream(dir / "config/pomelade/settings.json") << R"({"rank_host": "ranks.example.org", "retries": 3})";
    const char* old = std::getenv("XDG_CONFIG_HOME");
    // Copied into a string because the setenv below may invalidate the pointer getenv returned.
    const std::string saved = old ? old : "";
    ::setenv("XDG_CONFIG_HOME", (dir / "config").c_str(), 1);

    std::string error;
    Settings::Load(dir / "defaults.json", &error);
    EXPECT_TRUE(error.empty()) << error;
    EXPECT_EQ(Settings::Get("rank_host"), "ranks.example.org");
    EXPECT_EQ(Settings::Get("ca_file"), "a.pem");
    // The key is in the user file alone, and its JSON number 3 reads back as text.
    EXPECT_EQ(Settings::Get("retries"), "3");
    EXPECT_TRUE(Settings::GetBool("video_available", false));
    EXPECT_EQ(Settings::Get("// note"), "");
    EXPECT_EQ(Settings::Get("missing"), "");

    // The array is the bad value; ca_file is valid, yet "b.pem" must not be taken either.
    std::ofstream(dir / "config/pomelade/settings.json") << R"({"rank_host": ["not", "text"], "ca_file": "b.pem"})";
    Settings::Load(dir / "defaults.json", &error);
    EXPECT_NE(error.find("ignored"), std::string::npos);
    EXPECT_EQ(Settings::Get("ca_file"), "a.pem");  // nothing of the bad file was taken

    if (old) ::setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
    else ::unsetenv("XDG_CONFIG_HOME");
    Settings::Clear();
    fs::remove_all(dir);
}

TEST(Settings, PromotionUrlIsTheSettingAndNoneWithout) {
    Settings::Clear();
    EXPECT_EQ(Settings::PromotionUrl(), "");
    Settings::Set("promotion_link", "https://new.example/more");
    EXPECT_EQ(Settings::PromotionUrl(), "https://new.example/more");
    Settings::Clear();
}
