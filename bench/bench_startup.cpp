// Start-up time and resident memory of the whole program, measured from outside.
//
// Launch: `pomelade --headless --screenshot F.png` with the screenshot taken at the first frame
// (the welcome window shows in it), timed as a whole process beside `pomelade --headless
// --frames 1`, eleven runs each, interleaved; minimum and median wall time. Goal: the welcome
// screenshot within 100 ms.
//
// Memory: the process's resident size, sampled every 2 ms from /proc while it runs, and its peak
// (VmHWM just before it exits, and the kernel's maximum): at the welcome window (30 frames) and
// through three bot games (`--autoplay 3 --seed 1`). Goal: at most 80 MB in both.
//
// Results are printed as a table; the exit status is 1 when a goal is missed.
#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "bench/GameProgram.h"
#include "engine/app/Platform.h"

namespace {
namespace fs = std::filesystem;

struct Run {
    double wallMs = 0;
    double peakMiB = 0;     ///< the kernel's maximum resident size
    double largestMiB = 0;  ///< the largest sample of the current resident size
    int status = -1;
};

double StatusMiB(pid_t pid, const char* field) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (in >> key) {
        if (key == std::string(field) + ":") {
            double kib = 0;
            in >> kib;
            return kib / 1024;
        }
        std::getline(in, key);
    }
    return 0;
}

/// In a forked child before exec: standard output and error go to /dev/null.
void QuietChild() {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null < 0) return;
    ::dup2(null, STDOUT_FILENO);
    ::dup2(null, STDERR_FILENO);
    ::close(null);
}

Run Launch(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    Run run;
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Output would only slow the run; the measurement is the process itself.
        QuietChild();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    rusage usage{};
    for (;;) {
        const pid_t done = ::wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) break;
        run.largestMiB = std::max(run.largestMiB, StatusMiB(pid, "VmRSS"));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    run.wallMs = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
    run.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024;
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

/// Wall time only: no sampling, so the parent steals no time from the child.
double TimeOnly(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const auto t0 = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        QuietChild();
        ::execv(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
double Min(const std::vector<double>& v) { return v.empty() ? 0 : *std::min_element(v.begin(), v.end()); }
}  // namespace

int main() {
    const fs::path program = FindGameProgram("bench_startup");
    if (program.empty()) return 1;
    const fs::path work = fs::temp_directory_path() / ("pomelade-bench-startup-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const std::string exe = program.string(), data = (work / "data").string(), shot = (work / "welcome.png").string();
    const std::vector<std::string> frameOne{exe, "--headless", "--frames", "1", "--data-dir", data};
    const std::vector<std::string> welcomeShot{exe, "--headless", "--screenshot", shot, "--data-dir", data};
    const std::vector<std::string> welcome{exe, "--headless", "--frames", "30", "--data-dir", data};
    const std::vector<std::string> games{exe, "--headless", "--autoplay", "3", "--seed", "1", "--data-dir", data,
                                         "--report", (work / "report.json").string()};

    TimeOnly(frameOne);  // first start: makes the data folder; warms the file cache
    TimeOnly(welcomeShot);
    std::vector<double> one, shotMs;
    for (int i = 0; i < 11; ++i) {
        one.push_back(TimeOnly(frameOne));
        shotMs.push_back(TimeOnly(welcomeShot));
    }
    const Run atWelcome = Launch(welcome);
    const Run playing = Launch(games);
    std::error_code ec;
    fs::remove_all(work, ec);

    constexpr double kLaunchGoalMs = 100, kMemoryGoalMB = 80;
    const double mib = 1024.0 * 1024.0 / 1e6;  // MiB to MB
    std::printf("%-52s %10s %10s\n", "launch (whole process, 11 runs)", "min ms", "median ms");
    std::printf("%-52s %10.1f %10.1f\n", "--headless --frames 1", Min(one), Median(one));
    std::printf("%-52s %10.1f %10.1f   goal <= %.0f\n", "--headless --screenshot (welcome, first frame)", Min(shotMs),
                Median(shotMs), kLaunchGoalMs);
    std::printf("%-52s %10s %10s\n", "resident memory", "largest MB", "peak MB");
    std::printf("%-52s %10.1f %10.1f   goal <= %.0f\n", "welcome window (30 frames)", atWelcome.largestMiB * mib,
                atWelcome.peakMiB * mib, kMemoryGoalMB);
    std::printf("%-52s %10.1f %10.1f   goal <= %.0f\n", "three bot games (--autoplay 3 --seed 1)", playing.largestMiB * mib,
                playing.peakMiB * mib, kMemoryGoalMB);
    bool ok = atWelcome.status == 0 && playing.status == 0;
    if (!ok) std::printf("a run failed: exit %d, %d\n", atWelcome.status, playing.status);
    if (Median(shotMs) > kLaunchGoalMs) ok = false, std::printf("launch goal missed\n");
    if (std::max(atWelcome.peakMiB, playing.peakMiB) * mib > kMemoryGoalMB) ok = false, std::printf("memory goal missed\n");
    return ok ? 0 : 1;
}
