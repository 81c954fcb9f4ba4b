#pragma once
// Console output of a benchmark run plus, at the end, the ratios of the engine's times to the
// bare Box2D ones, family by family ("<engine>/100/1" against "<native>/100/1" and "<raw>/100/1").
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <benchmark/benchmark.h>

class RatioReporter : public benchmark::ConsoleReporter {
public:
    RatioReporter(std::string engine, std::string native, std::string raw)
        : m_Engine(std::move(engine)), m_Native(std::move(native)), m_Raw(std::move(raw)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        // With repetitions the median stands for the family; without, the single run.
        for (const Run& r : runs)
            if (r.aggregate_name.empty() || r.aggregate_name == "median") m_Times[r.run_name.str()] = r.GetAdjustedCPUTime();
    }

    void PrintRatios() const {
        std::printf("\nCPU time of one step, engine frame against bare Box2D (same bodies, same state / built alike):\n");
        for (const auto& [name, engineTime] : m_Times) {
            if (name.rfind(m_Engine, 0) != 0) continue;
            const std::string args = name.substr(m_Engine.size());
            auto native = m_Times.find(m_Native + args);
            auto raw = m_Times.find(m_Raw + args);
            if (native == m_Times.end() || raw == m_Times.end()) continue;
            std::printf("pile%-18s engine %8.2f us  native %8.2f us (ratio %.2f)  raw %8.2f us (ratio %.2f)\n",
                        args.c_str(), engineTime, native->second, engineTime / native->second, raw->second,
                        engineTime / raw->second);
        }
    }

    /// Runs the benchmarks of the command line with this reporter, then prints the ratios.
    int RunAll(int argc, char** argv) {
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
        benchmark::RunSpecifiedBenchmarks(this);
        PrintRatios();
        benchmark::Shutdown();
        return 0;
    }

private:
    std::string m_Engine, m_Native, m_Raw;
    std::map<std::string, double> m_Times;
};
