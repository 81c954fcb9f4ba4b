// A world board of 50,000 rows: how long reading it takes, and the longest frame of the game
// while such a board comes in over loopback HTTP and is read. The goal is no frame over 20 ms:
// big answers are read on the worker thread, so the frames keep their pace.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "protocol/RankRecords.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "tests/support/LoopbackHttpServer.h"

namespace {

constexpr int kRows = 50000;

std::string BigBoard() {
    std::string text = R"({"Rank":[)";
    for (int i = 0; i < kRows; ++i) {
        if (i) text += ',';
        text += R"({"UserID":"5f0c1e2d-)" + std::to_string(i) + R"(","Username":"Player )" + std::to_string(i) +
                R"(","Country":"English","Day_Score":")" + std::to_string(1000000 - i) + R"("})";
    }
    return text + "]}";
}

const std::string& Answer() {
    static const std::string answer = BigBoard();
    return answer;
}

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
    double longestMs = 0;
    int frames = 0;
    for (auto _ : state) {
        eng::Runtime runtime;
        eng::HttpSettings settings = eng::HttpClient::Settings();
        settings.maxResponseBytes = 16u << 20;  // the board is about 5 MB
        eng::HttpClient::SetSettings(settings);
        VantryRankHelper::SetRankUrl(server.Url());
        const eng::Task<RankRecord> task = VantryRankHelper::GetRankData(RankRequestType::DailyWithAllServer, "");
        while (!task.IsDone()) {
            const auto start = std::chrono::steady_clock::now();
            runtime.Frame(1.f / 70);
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

}  // namespace

BENCHMARK_MAIN();
