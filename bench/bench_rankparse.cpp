// A world board of 50,000 rows: how long reading it takes, and the longest frame of the game
// while such a board comes in over loopback HTTP and is read. The goal is no frame over 20 ms:
// big answers are read on the worker thread, so the frames keep their pace. Then the three world
// boards of 25,000 rows each on their way into the rank manager, as the game fetches them after
// every game: no frame over 10 ms, and the resident memory it takes.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <fstream>
#include <thread>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "game/leaderboard/RankManager.h"
#include "protocol/RankRecords.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

// Row 12345 takes 117 bytes with its comma, so the default board comes to a little under 6 MB of
// text.
constexpr int kRows = 50000;

// Builds the JSON in one string. Adding i to a twelve-digit base keeps the tail of each UserID at
// twelve digits and the ids distinct. Scores are written as strings and fall by one a row, from
// 1000000 in row 0 to 950001 in row 49999, so the board is already in descending order.
std::string BigBoard(int rows = kRows, const char* scoreKey = "Day_Score") {
    std::string text = R"({"Rank":[)";
    for (int i = 0; i < rows; ++i) {
        if (i) text += ',';
        text += R"({"UserID":"5f0c1e2d-9a4b-4c3d-8e2f-)" + std::to_string(100000000000 + i) + R"(","Username":"Player )" +
                std::to_string(i) + R"(","Country":"English",")" + scoreKey + R"(":")" + std::to_string(1000000 - i) +
                R"("})";
    }
    return text + "]}";
}

// The second number in statm is the resident size in pages, hence the multiplication by the page
// size. If the file cannot be read the result is 0.
double ResidentMb() {
    std::ifstream statm("/proc/self/statm");
    long pages = 0, resident = 0;
    statm >> pages >> resident;
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// Built on the first call and shared by the two 50,000-row benchmarks. The reference stays valid
// until the program ends.
const std::string& Answer() {
    static const std::string answer = BigBoard();
    return answer;
}

// Parses on the calling thread with no server or runtime, which gives the bare cost of reading to
// set beside the frame times below.
void BM_ReadBoard50k(benchmark::State& state) {
    for (auto _ : state) {
        std::string error;
        auto record = ParseRankResponse(RankRequestType::DailyWithAllServer, Answer(), error);
        benchmark::DoNotOptimize(record);
    }
    state.counters["bytes"] = static_cast<double>(Answer().size());
}
BENCHMARK(BM_ReadBoard50k)->Unit(benchmark::kMillisecond);

void BM_LongestFrameWhileA50kBoardArrives(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    looptest::LoopbackHttpServer server;
    if (!server.Running()) {
        state.SkipWithError("no loopback server");
        return;
    }
    server.Answer({200, Answer()});
    // Kept outside the iteration loop, so the counter reports the worst frame of all the
    // iterations, not an average.
    double longestMs = 0;
    int frames = 0;
    for (auto _ : state) {
        // Declared before the task, so the task is destroyed first at the end of the iteration.
        eng::Runtime runtime;
        eng::HttpSettings settings = eng::HttpClient::Settings();
        // 16u << 20 is 16,777,216 bytes, which leaves ample room above the board.
        settings.maxResponseBytes = 16u << 20;  // the board is about 5 MB
        eng::HttpClient::SetSettings(settings);
        VantryRankHelper::SetRankUrl(server.Url());
        const eng::Task<RankRecord> task = VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "");
        // There is no time limit here: the loop ends only when the task reports done, and the
        // check after it catches a finished task that holds no record.
        while (!task.IsDone()) {
            const auto start = std::chrono::steady_clock::now();
            runtime.Frame(1.f / 70);
            // The clock is read before the sleep, so the 2 ms pause never counts as frame time.
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestMs = std::max(longestMs, ms);
            ++frames;
            std::this_thread::sleep_for(std::chrono::milliseconds(2));  // the rest of a frame's time
        }
        if (!task.Result()) state.SkipWithError("the board did not arrive");
    }
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["frames"] = frames;
}
BENCHMARK(BM_LongestFrameWhileA50kBoardArrives)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_LongestFrameWhileThree25kBoardsReachTheRankManager(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    constexpr int kBoardRows = 25000;
    // Static, so the boards are built once, before timing begins, and the lambda below can use
    // them without a capture.
    static const std::string boards[] = {BigBoard(kBoardRows, "Day_Score"), BigBoard(kBoardRows, "Month_Score"),
                                         BigBoard(kBoardRows, "History_Score")};
    looptest::LoopbackHttpServer server;
    if (!server.Running()) {
        state.SkipWithError("no loopback server");
        return;
    }
    // The index follows the order of boards: a body with "RankID":4 gives k = 1 and so the
    // Month_Score board. Requests that match none of the three get an empty object.
    server.Respond([](const looptest::RecordedRequest& request, size_t) {
        for (int k = 0; k < 3; ++k)
            if (request.body.find("\"RankID\":" + std::to_string(3 + k)) != std::string::npos) return looptest::CannedAnswer{200, boards[k]};
        return looptest::CannedAnswer{200, "{}"};
    });
    double longestMs = 0, residentMb = 0;
    for (auto _ : state) {
        eng::Runtime runtime;
        VantryRankHelper::SetRankUrl(server.Url());
        RankManager& ranks = RankManager::Instance();
        ranks.Reacquire();
        const double before = ResidentMb();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // Only the history board is waited for, for at most 20 seconds. The other two are not
        // checked.
        while (!ranks.rankData_historybest_allServer && std::chrono::steady_clock::now() < deadline) {
            const auto start = std::chrono::steady_clock::now();
            runtime.Frame(1.f / 70);
            const double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
            longestMs = std::max(longestMs, ms);
            // Sampled after the frame's time is taken, so reading /proc does not lengthen it.
            // Starting from 0, a shrinking process counts as no growth.
            residentMb = std::max(residentMb, ResidentMb() - before);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (!ranks.rankData_historybest_allServer) state.SkipWithError("the boards did not arrive");
    }
    state.counters["longest_frame_ms"] = longestMs;
    state.counters["resident_growth_mb"] = residentMb;
}
BENCHMARK(BM_LongestFrameWhileThree25kBoardsReachTheRankManager)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
