// How fast a replay plays headless, measured from outside as the service runs it.
//
// Three bot games (`--autoplay 1 --bot-knife`, seeds 1 to 3, each a few minutes of game time) are
// recorded, then each replay is played five times with `pomelade --headless --replay FILE --report
// -`, timed as a whole process. From the median of each: the time per tick beyond the start-up
// (`--headless --frames 1`), and what a 10-minute game (30,000 ticks) takes at that rate. Goal:
// under 2 s. Every replay must also end as recorded.
//
// Results are printed as a table; the exit status is 1 when a goal is missed.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/Platform.h"

namespace {
namespace fs = std::filesystem;

double TimedMs(const std::string& command, std::string* out = nullptr) {
    const auto start = std::chrono::steady_clock::now();
    FILE* pipe = ::popen(command.c_str(), "r");
    std::string text;
    char buf[4096];
    size_t n;
    while (pipe && (n = std::fread(buf, 1, sizeof buf, pipe)) > 0) text.append(buf, n);
    if (pipe) ::pclose(pipe);
    if (out) *out = text;
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
}  // namespace

int main() {
    const std::string game = (eng::ExecutableDir() / ".." / "pomelade").lexically_normal().string();
    const fs::path dir = fs::temp_directory_path() / ("bench-replay-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    std::vector<double> startup;
    for (int i = 0; i < 5; ++i)
        startup.push_back(TimedMs(game + " --headless --frames 1 --data-dir '" + (dir / "s").string() + "' >/dev/null 2>&1"));
    const double startMs = Median(startup);
    std::printf("%-6s %8s %10s %12s %16s %s\n", "seed", "ticks", "replay ms", "us per tick", "10 min game ms", "ended");
    bool ok = true;
    double worstTick = 0;
    for (int seed = 1; seed <= 3; ++seed) {
        const fs::path data = dir / (std::string("g") + std::to_string(seed));
        TimedMs(game + " --autoplay 1 --bot-knife --seed " + std::to_string(seed) + " --data-dir '" + data.string() +
                "' --report /dev/null >/dev/null 2>&1");
        const fs::path file = data / "replays" / "last-00000001.replay";
        std::vector<double> runs;
        std::string report;
        for (int i = 0; i < 5; ++i)
            runs.push_back(TimedMs(game + " --headless --replay '" + file.string() + "' --report - 2>/dev/null", &report));
        const bool ended = report.find("\"ended\":true") != std::string::npos;
        const size_t at = report.find("\"ticks\":", report.find("\"score\":", report.find("\"recorded\"") + 10));
        const int ticks = at == std::string::npos ? 0 : std::atoi(report.c_str() + at + 8);
        const double ms = Median(runs);
        const double perTick = ticks > 0 ? (ms - startMs) * 1000.0 / ticks : 0;
        worstTick = std::max(worstTick, perTick);
        std::printf("%-6d %8d %10.0f %12.1f %16.0f %s\n", seed, ticks, ms, perTick, startMs + perTick * 30.0,
                    ended ? "yes" : "NO");
        ok = ok && ended && ticks > 0;
    }
    const double tenMinutes = startMs + worstTick * 30.0;
    std::printf("start-up %.0f ms; a 10-minute game at the slowest rate: %.0f ms (goal < 2000)\n", startMs, tenMinutes);
    std::error_code ec;
    fs::remove_all(dir, ec);
    return ok && tenMinutes < 2000 ? 0 : 1;
}
