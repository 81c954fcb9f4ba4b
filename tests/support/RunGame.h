#pragma once
// Runs the built game program as a script would, with no display, and collects what it printed.
#include <array>
#include <cstdio>
#include <string>

#include <sys/wait.h>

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
