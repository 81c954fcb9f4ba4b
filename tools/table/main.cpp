// pomelade-table: builds the data table file from its readable sources and prints one back.
//
//   pomelade-table build SRC_DIR OUT_FILE   every SRC_DIR/*.json -> OUT_FILE
//   pomelade-table dump FILE                one JSON object per row, in file order
//
// build: 0 written; 1 the sources have errors or the file cannot be written (OUT_FILE is untouched).
// dump:  0 good file; 1 failed header check ("combine file crack!" and the result 1 to 4);
//        2 damaged body ("Out of struct bound"); 3 the file cannot be read.
// Both: 64 for a wrong command line.
#include <cstdio>
#include <fstream>
#include <filesystem>
#include <iostream>
#include <string>
#include <system_error>
#include <vector>

#include <nlohmann/json.hpp>

#include "game/data/Table.h"
#include "game/data/TableWriter.h"
#include "tools/table/TableSource.h"

namespace {
constexpr int kUsageError = 64;

int Usage() {
    std::cerr << "usage: pomelade-table build SRC_DIR OUT_FILE\n"
                 "       pomelade-table dump FILE\n";
    return kUsageError;
}

bool ReadFile(const std::string& path, std::vector<uint8_t>& bytes) {
    std::error_code ec;
    if (!std::filesystem::is_regular_file(path, ec)) return false;  // a folder, a device, nothing
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return !in.bad();
}

/// Writes next to the target and renames, so a failed write never leaves half a file behind.
bool WriteFileAtomically(const std::filesystem::path& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::error_code ec;
    if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ec);
    if (ec) {
        error = "cannot create " + path.parent_path().string() + ": " + ec.message();
        return false;
    }
    std::filesystem::path temp = path;
    temp += ".tmp";
    {
        std::ofstream out(temp, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        out.close();
        if (!out) {
            std::filesystem::remove(temp, ec);
            error = "cannot write " + temp.string();
            return false;
        }
    }
    std::filesystem::rename(temp, path, ec);
    if (ec) {
        std::filesystem::remove(temp, ec);
        error = "cannot replace " + path.string() + ": " + ec.message();
        return false;
    }
    return true;
}

int Build(const std::string& srcDir, const std::string& outFile) {
    const TableSources sources = LoadTableSources(srcDir);
    for (const std::string& warning : sources.warnings) std::cerr << "warning: " << warning << "\n";
    if (!sources.errors.empty()) {
        for (const std::string& error : sources.errors) std::cerr << "error: " << error << "\n";
        std::cerr << "pomelade-table: " << sources.errors.size() << " error(s); " << outFile << " was not written\n";
        return 1;
    }
    const std::vector<uint8_t> body = EncodeTableBody(sources.table);
    const std::vector<uint8_t> file = MakeTableFile(body);

    // The file must read back as it was meant before it replaces the old one.
    Table check;
    const TableLoadResult result = DecodeTableFile(file, check);
    if (!result.Ok() || check.LevelData.size() != sources.table.LevelData.size() ||
        check.language.size() != sources.table.language.size()) {
        std::cerr << "pomelade-table: the encoded file does not read back (" << result.message << "); "
                  << outFile << " was not written\n";
        return 1;
    }
    std::string error;
    if (!WriteFileAtomically(outFile, file, error)) {
        std::cerr << "pomelade-table: " << error << "\n";
        return 1;
    }
    std::cerr << "pomelade-table: " << outFile << ": " << check.LevelData.size() << " level rows, "
              << check.language.size() << " text rows, " << file.size() << " bytes\n";
    return 0;
}

std::string RowJson(const Table& table, const TableRowRef& ref) {
    nlohmann::ordered_json row;
    if (ref.kind == TableRowRef::Level) {
        const LevelDataDefine& level = table.LevelData[ref.index];
        row["table"] = "LevelData";
        if (level.Carries(LevelDataDefine::kList)) row["List"] = level.List;
        if (level.Carries(LevelDataDefine::kID)) row["ID"] = level.ID;
        if (level.Carries(LevelDataDefine::kSuccess_condition)) row["Success_condition"] = level.Success_condition;
        if (level.Carries(LevelDataDefine::kLevel_map)) row["Level_map"] = level.Level_map;
        if (level.Carries(LevelDataDefine::kLevel_step)) row["Level_step"] = level.Level_step;
    } else {
        const languageDefine& text = table.language[ref.index];
        row["table"] = "language";
        for (size_t i = 0; i < languageDefine::kFields.size(); ++i) {
            if (text.Carries(static_cast<int32_t>(i))) {
                row[std::string(languageDefine::kFields[i].name)] = text.*languageDefine::kFields[i].member;
            }
        }
    }
    // Texts are printed as UTF-8; bytes that are not UTF-8 become U+FFFD instead of stopping the dump.
    return row.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

int Dump(std::string path) {
    // A resource path names the file without its extension: "build/assets/Config".
    std::error_code ec;
    // (build/assets/Config is also the folder of the configuration assets.)
    if (!std::filesystem::is_regular_file(path, ec) && std::filesystem::is_regular_file(path + ".bytes", ec)) path += ".bytes";
    std::vector<uint8_t> bytes;
    if (!ReadFile(path, bytes)) {
        std::cerr << "pomelade-table: cannot read " << path << "\n";
        return 3;
    }
    Table table;
    std::vector<TableRowRef> order;
    const TableLoadResult result = DecodeTableFile(bytes, table, &order);
    switch (result.status) {
        case TableLoadStatus::Ok: break;
        case TableLoadStatus::HeaderFailed:
            std::cerr << kCombineFileCrackMessage << "\n"
                      << "header check result " << static_cast<int>(result.header) << " ("
                      << HeaderResultName(result.header) << ")\n";
            return 1;
        case TableLoadStatus::OutOfBound:
            std::cerr << TableReader::kOutOfBoundMessage << "\n"
                      << "the read at byte " << result.errorOffset << " of " << bytes.size()
                      << " passes the end of its record or of the file\n";
            return 2;
        case TableLoadStatus::FileMissing:
            return 3;
    }
    std::string out;
    for (const TableRowRef& ref : order) {
        out += RowJson(table, ref);
        out += '\n';
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (result.skippedTags > 0) {
        std::cerr << "pomelade-table: " << result.skippedTags << " unknown tag(s) were skipped\n";
    }
    return std::fflush(stdout) == 0 ? 0 : 3;
}
}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();
    const std::string command = argv[1];
    if (command == "build" && argc == 4) return Build(argv[2], argv[3]);
    if (command == "dump" && argc == 3) return Dump(argv[2]);
    return Usage();
}
