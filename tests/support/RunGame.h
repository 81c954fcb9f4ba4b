#pragma once
// Runs the built game program as a script would, with no display, and collects what it printed.
#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

struct RunResult {
    int status = -1;   ///< exit status, -1 when the program did not exit normally
    std::string out;   ///< standard output and standard error together
};

/// `pomelade ARGS` from the build folder, with the window systems unset.
inline RunResult RunGame(const std::string& args) {
    const std::string command = std::string("SDL_VIDEODRIVER= DISPLAY= WAYLAND_DISPLAY= ") + POMELADE_BINARY_DIR +
                                "/pomelade " + args + " 2>&1";
    RunResult r;
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return r;
    std::array<char, 4096> buf{};
    size_t n;
    while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) r.out.append(buf.data(), n);
    const int raw = ::pclose(pipe);
    r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    return r;
}

/// Runs of the program, each in a fresh data folder of its own under a folder of the test's.
struct ProgramRunTest : ::testing::Test {
    std::filesystem::path dir = std::filesystem::temp_directory_path() /
                                ("pomelade-run-" + std::to_string(::getpid()) + "-" +
                                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
    void SetUp() override { std::filesystem::create_directories(dir); }
    void TearDown() override { std::filesystem::remove_all(dir); }
    /// `pomelade --data-dir DIR/name ARGS`.
    RunResult Run(const std::string& args, const std::string& name) {
        std::filesystem::create_directories(dir / name);
        return RunGame("--data-dir '" + (dir / name).string() + "' " + args);
    }
};
