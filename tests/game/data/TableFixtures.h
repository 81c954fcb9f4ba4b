/*
 * Builds table rows and whole table files in memory, reads and writes raw files, and records log
 * messages for tests. Rows go into a Table, which FileOf encodes, or into a hand-written body,
 * which FileOfBody takes as it is; both get their header from MakeTableFile. The log capture
 * installs its own sink while it lives, so two must not overlap: the first one destroyed removes
 * whichever sink is set.
 */
#pragma once
// Small helpers shared by the data table tests: files of any shape, the shipped file, log capture.
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/Table.h"
#include "game/data/TableWriter.h"

namespace tablefix {

inline LevelDataDefine Level(int32_t list, int32_t id, std::string goals, int32_t map, int32_t steps) {
    LevelDataDefine row;
    row.List = list;
    row.ID = id;
    row.Success_condition = std::move(goals);
    row.Level_map = map;
    row.Level_step = steps;
    return row;
}

/// A text row whose every column holds "<column>:<key>".
inline languageDefine Text(const std::string& key) {
    languageDefine row;
    row.ID = key;
    // Starts at 1 because column 0 is the ID, which keeps the bare key.
    for (size_t i = 1; i < languageDefine::kFields.size(); ++i) {
        row.*languageDefine::kFields[i].member = std::string(languageDefine::kFields[i].name) + ":" + key;
    }
    return row;
}

inline std::vector<uint8_t> FileOf(const Table& table) { return MakeTableFile(EncodeTableBody(table)); }

inline std::vector<uint8_t> FileOfBody(const TableWriter& body) { return MakeTableFile(body.Bytes()); }

inline std::string ShippedConfigPath() { return std::string(POMELADE_ASSETS_DIR) + "/Config.bytes"; }

// A file that cannot be opened gives an empty vector, so callers check the size first.
inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

/// Collects the log lines written while it lives.
class LogCapture {
public:
    LogCapture() : _wasEnabled(eng::Log::IsEnabled()) {
        eng::Log::SetEnabled(true);
        eng::Log::SetSink([this](eng::LogLevel, std::string_view, std::string_view message) {
            lines.emplace_back(message);
        });
    }
    ~LogCapture() {
        // The sink writes into this object, so it has to be gone before the lines are destroyed.
        eng::Log::SetSink({});
        eng::Log::SetEnabled(_wasEnabled);
    }
    // The sink holds this object's address, and a copy's destructor would remove the sink early.
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] bool Has(std::string_view text) const {
        for (const std::string& line : lines) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }

    std::vector<std::string> lines;

private:
    bool _wasEnabled;
};

}  // namespace tablefix
