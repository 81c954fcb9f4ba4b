// The data table file: decoding the shipped "Config" (checksum included) and looking levels up.
//
// The file is found at $POMELADE_ASSETS_DIR/Config.bytes, or in the build's resource root next to
// this program (<build>/assets, with the program in <build> or <build>/bench).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "engine/core/Log.h"
#include "game/data/ExcelDataMgr.h"
#include "game/data/Table.h"

namespace {

std::filesystem::path FindConfig() {
    namespace fs = std::filesystem;
    if (const char* dir = std::getenv("POMELADE_ASSETS_DIR")) return fs::path(dir) / "Config.bytes";
    std::error_code ec;
    const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    if (!ec) {
        for (fs::path dir = exe.parent_path(); !dir.empty() && dir != dir.root_path(); dir = dir.parent_path()) {
            const fs::path candidate = dir / "assets" / "Config.bytes";
            if (fs::exists(candidate, ec)) return candidate;
        }
    }
    return "assets/Config.bytes";
}

const std::vector<uint8_t>& ShippedConfig() {
    static const std::vector<uint8_t> bytes = [] {
        const std::filesystem::path path = FindConfig();
        std::ifstream in(path, std::ios::binary);
        std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        if (data.empty()) {
            std::fprintf(stderr, "bench_table: cannot read %s (set POMELADE_ASSETS_DIR)\n", path.string().c_str());
            std::exit(1);
        }
        return data;
    }();
    return bytes;
}

void BM_DecodeShippedConfig(benchmark::State& state) {
    const std::vector<uint8_t>& file = ShippedConfig();
    for (auto _ : state) {
        Table table;
        const TableLoadResult result = DecodeTableFile(file, table);
        if (!result.Ok()) {
            state.SkipWithError("the shipped Config does not decode");
            break;
        }
        benchmark::DoNotOptimize(table.LevelData.data());
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
    state.counters["file_bytes"] = static_cast<double>(file.size());
}
BENCHMARK(BM_DecodeShippedConfig)->Unit(benchmark::kMicrosecond);

/// What start-up does: decode, then hand the texts on (to a feed that drops them).
void BM_ExcelDataMgrInitData(benchmark::State& state) {
    const std::vector<uint8_t>& file = ShippedConfig();
    eng::Log::SetEnabled(false);
    ExcelDataMgr::SetLanguageFeed({[](std::string_view, std::string_view, std::string_view) {}, [](bool) {}});
    for (auto _ : state) {
        const TableLoadResult& result = ExcelDataMgr::Instance().InitData(file);
        benchmark::DoNotOptimize(&result);
    }
    ExcelDataMgr::SetLanguageFeed({});
}
BENCHMARK(BM_ExcelDataMgrInitData)->Unit(benchmark::kMicrosecond);

/// GetLevelInfo for every check point 1..300 (linear search in file order).
void BM_GetLevelInfoAll300(benchmark::State& state) {
    eng::Log::SetEnabled(false);
    ExcelDataMgr& mgr = ExcelDataMgr::Instance();
    if (!mgr.InitData(ShippedConfig()).Ok()) {
        state.SkipWithError("the shipped Config does not decode");
        return;
    }
    for (auto _ : state) {
        for (int32_t level = 1; level <= 300; ++level) benchmark::DoNotOptimize(mgr.GetLevelInfo(level));
    }
    state.SetItemsProcessed(state.iterations() * 300);
}
BENCHMARK(BM_GetLevelInfoAll300)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
