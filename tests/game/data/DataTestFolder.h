#pragma once
// A fresh data folder per test: the prefs store and the data table file live there, and the
// runtime (created after it) closes the store before the folder goes.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <unistd.h>

#include "engine/app/Runtime.h"
#include "engine/core/Log.h"
#include "engine/io/DataDir.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/TableWriter.h"

namespace datatest {

/// A temporary folder, removed when it goes.
class TempFolder {
public:
    TempFolder() {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = info ? std::string(info->test_suite_name()) + "-" + info->name() : "data";
        for (char& c : name)
            if (c == '/') c = '_';
        path = std::filesystem::temp_directory_path() /
               ("pomelade-" + name + "-" + std::to_string(getpid()) + "-" + std::to_string(s_count++));
        std::filesystem::remove_all(path);
        std::filesystem::create_directories(path);
    }
    ~TempFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::filesystem::path path;

private:
    static inline int s_count = 0;
};

/// Writes the data table file of `table` as "Config.bytes" into `folder` and points the table
/// loader there.
inline void WriteTables(const std::filesystem::path& folder, const Table& table) {
    const std::vector<uint8_t> file = MakeTableFile(EncodeTableBody(table));
    std::ofstream out(folder / ExcelDataMgr::kConfigFileName, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(file.data()), static_cast<std::streamsize>(file.size()));
    out.close();
    ExcelDataMgr::SetResourceRoot(folder);
}

inline LevelDataDefine LevelRow(int32_t list, int32_t id) {
    LevelDataDefine row;
    row.List = list;
    row.ID = id;
    row.Success_condition = "3,2";
    row.Level_map = 1;
    row.Level_step = 20;
    return row;
}

/// Collects the log lines written while it lives.
class LogLines {
public:
    LogLines() : m_WasEnabled(eng::Log::IsEnabled()) {
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel, std::string_view tag, std::string_view message) {
            lines.push_back(std::string(tag) + ": " + std::string(message));
        });
    }
    ~LogLines() {
        eng::Log::SetSink({});
        eng::Log::SetEnabled(m_WasEnabled);
    }
    LogLines(const LogLines&) = delete;
    LogLines& operator=(const LogLines&) = delete;

    [[nodiscard]] int Count(std::string_view text) const {
        int n = 0;
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) ++n;
        return n;
    }

    std::vector<std::string> lines;

private:
    bool m_WasEnabled;
};

/// Base of fixtures that run the game on one data folder: a run (a runtime) at a time, and
/// Relaunch() as a player quitting and starting again on the same folder.
class FolderRun : public ::testing::Test {
protected:
    ~FolderRun() override {
        runtime.reset();  // the store closes before the folder goes
        ExcelDataMgr::SetResourceRoot({});
    }
    void StartRun() {
        runtime = std::make_unique<eng::Runtime>();
        eng::DataDir::SetOverride(folder.path);
    }
    /// Ends the run (the store closes, the managers go) and starts the next one on the same folder.
    void Relaunch() {
        runtime.reset();
        StartRun();
    }

    TempFolder folder;
    std::unique_ptr<eng::Runtime> runtime;
};

}  // namespace datatest
