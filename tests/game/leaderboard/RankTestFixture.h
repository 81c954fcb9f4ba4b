#pragma once
// A headless run with a fresh data folder, a log capture and helpers to wait for tasks, for the
// leaderboard tests. The loopback server comes from support/LoopbackHttpServer.h.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "engine/app/Runtime.h"
#include "engine/io/DataDir.h"
#include "engine/routine/Task.h"
#include "game/data/ExcelDataMgr.h"
#include "game/leaderboard/VantryRankHelper.h"
#include "support/LoopbackHttpServer.h"
#include "tests/game/data/DataTestFolder.h"

namespace ranktest {

/// The three lines of a board answer with one entry each, as the service sends them.
inline const std::string kDailyAnswer =
    R"({"Rank":[{"UserID":"a1","Username":"Ann","Country":"English","Day_Score":"300"},)"
    R"({"UserID":"b2","Username":"Bo","Country":"French","Day_Score":"120"}]})";
inline const std::string kMonthAnswer =
    R"({"Rank":[{"UserID":"a1","Username":"Ann","Country":"English","Month_Score":"900"}]})";
inline const std::string kHistoryAnswer =
    R"({"Rank":[{"UserID":"c3","Username":"Cy","Country":"German","History_Score":"5000"}]})";

/// Answers each board request with its board and a score post with 200.
inline looptest::CannedAnswer BoardsByKind(const looptest::RecordedRequest& request) {
    if (request.body == R"({"RankID":3})") return {200, kDailyAnswer};
    if (request.body == R"({"RankID":4})") return {200, kMonthAnswer};
    if (request.body == R"({"RankID":5})") return {200, kHistoryAnswer};
    return {200, "{}"};
}

class RankTest : public datatest::FolderRun {
protected:
    RankTest() {
        datatest::WriteTables(folder.path, Table{});
        StartRun();
    }

    /// Runs frames until `task` completes (bounded by real time) and gives its result.
    template <class T>
    T Wait(const eng::Task<T>& task, int limitMs = 10000) {
        if (!looptest::RunFramesUntil(*runtime, [&] { return task.IsDone(); }, limitMs)) {
            ADD_FAILURE() << "the task did not complete within " << limitMs << " ms";
            return T{};
        }
        return task.Result();
    }
    bool RunUntil(const std::function<bool()>& done, int limitMs = 10000) {
        return looptest::RunFramesUntil(*runtime, done, limitMs);
    }
    void Frames(int count) {
        for (int i = 0; i < count; ++i) runtime->Frame(1.f / 70);
    }

    datatest::LogLines log;
};

}  // namespace ranktest
