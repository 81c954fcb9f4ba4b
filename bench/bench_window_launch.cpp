// The real program in a real window, measured from outside: SDL's software renderer, no sound
// device (the machine's own state: nothing is faked), an Xvfb of its own when there is no DISPLAY.
//
// Launch to first present: `pomelade --log --frames 3`, the time from the fork to the moment the
// program writes that its first frame is on screen (read from its standard error as it comes),
// eleven runs, minimum and median. Goal: 100 ms.
//
// Memory: the peak resident size (the kernel's maximum, at exit) of `pomelade --checkpoint 1
// --frames 420`: a check point game in the window, at the default window size and at the
// reference 750 x 1334, median of three games each. Goal: 80 MB. The same with SDL's OpenGL
// renderer (asked for by name; Mesa on the processor where there is no graphics device) is
// printed for the record.
//
// Prints one `figure value` line each (`first_present_ms`, `first_present_min_ms`,
// `window_game_peak_MB`, `window_game_750_peak_MB`, `window_game_opengl_peak_MB`,
// `window_game_750_opengl_peak_MB`); the exit status is 1 when a goal is missed or a run fails.
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/GameProgram.h"
#include "bench/OwnDisplay.h"
#include "engine/app/Platform.h"

namespace {
namespace fs = std::filesystem;
constexpr const char* kShownLine = "first frame on screen";

struct Run {
    double shownMs = -1;  ///< fork to the first-frame line; -1 when it never came
    double peakMB = 0;
    int status = -1;
};

Run Launch(const std::vector<std::string>& args, const char* renderDriver = "software") {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int pipeFds[2];
    if (::pipe(pipeFds) != 0) return {};
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], STDERR_FILENO);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (!std::freopen("/dev/null", "w", stdout)) ::_exit(126);
        ::setenv("SDL_RENDER_DRIVER", renderDriver, 1);
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string seen;
    char buffer[4096];
    for (;;) {
        pollfd p{pipeFds[0], POLLIN, 0};
        if (::poll(&p, 1, 10000) <= 0) break;
        const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
        if (n <= 0) break;
        seen.append(buffer, static_cast<size_t>(n));
        if (run.shownMs < 0 && seen.find(kShownLine) != std::string::npos)
            run.shownMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    }
    ::close(pipeFds[0]);
    int status = 0;
    rusage usage{};
    ::wait4(pid, &status, 0, &usage);
    run.peakMB = static_cast<double>(usage.ru_maxrss) * 1024 / 1e6;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}
}  // namespace

int main() {
    const fs::path program = FindGameProgram("bench_window_launch");
    if (program.empty()) return 1;
    OwnDisplay display;
    const fs::path work = fs::temp_directory_path() / ("pomelade-bench-window-launch-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string exe = program.string(), data = (work / "data").string();
    const std::vector<std::string> launch{exe, "--log", "--frames", "3", "--size", "450x800", "--data-dir", data};
    // Sizes always given: the program otherwise opens at the size its last window closed at.
    auto gameAt = [&](std::string size) {
        return std::vector<std::string>{exe, "--checkpoint", "1", "--frames", "420", "--data-dir", data, "--size", std::move(size)};
    };
    const std::vector<std::string> game = gameAt("450x800"), game750 = gameAt("750x1334");

    Launch(launch);  // first start: makes the data folder; warms the file cache
    std::vector<double> shown;
    bool ok = true;
    for (int i = 0; i < 11; ++i) {
        const Run r = Launch(launch);
        if (r.status != 0 || r.shownMs < 0) {
            std::fprintf(stderr, "bench_window_launch: a launch failed (exit %d%s)\n", r.status,
                         r.shownMs < 0 ? ", no first frame" : "");
            ok = false;
            continue;
        }
        shown.push_back(r.shownMs);
    }
    // Each memory figure: the median of three games.
    auto peak = [&ok](const std::vector<std::string>& args, const char* driver, bool required) {
        std::vector<double> peaks;
        for (int i = 0; i < 3; ++i) {
            const Run r = Launch(args, driver);
            if (r.status != 0) {
                std::fprintf(stderr, "bench_window_launch: a game run (%s) failed (exit %d)\n", driver, r.status);
                ok = ok && !required;
                continue;
            }
            peaks.push_back(r.peakMB);
        }
        return Median(peaks);
    };
    const double playing = peak(game, "software", true), playing750 = peak(game750, "software", true);
    // For the record (no goal): the same game drawn through OpenGL, which here is Mesa on the processor.
    const double opengl = peak(game, "opengl", false), opengl750 = peak(game750, "opengl", false);
    std::error_code ec;
    fs::remove_all(work, ec);

    constexpr double kLaunchGoalMs = 100, kMemoryGoalMB = 80;
    const double median = Median(shown);
    std::printf("first_present_ms %.1f\n", median);
    std::printf("first_present_min_ms %.1f\n", shown.empty() ? -1 : *std::min_element(shown.begin(), shown.end()));
    std::printf("window_game_peak_MB %.1f\n", playing);
    std::printf("window_game_750_peak_MB %.1f\n", playing750);
    std::printf("window_game_opengl_peak_MB %.1f\n", opengl);
    std::printf("window_game_750_opengl_peak_MB %.1f\n", opengl750);
    if (median < 0 || median > kLaunchGoalMs) ok = false;
    if (playing < 0 || playing750 < 0 || std::max(playing, playing750) > kMemoryGoalMB) ok = false;
    return ok ? 0 : 1;
}
