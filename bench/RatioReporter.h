// The console report of a benchmark program, followed by the ratio of each benchmark to its
// baseline, as measured in the same run (the median when repetitions are asked for).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

class TRatioReporter : public benchmark::ConsoleReporter {
public:
    // Pairs of (benchmark, its baseline), by function name.
    explicit TRatioReporter(std::vector<std::pair<std::string, std::string>> pairs)
        : pairs_(std::move(pairs)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                times_[run.run_name.function_name] = run.GetAdjustedRealTime();
    }

    // Prints "name / baseline (baseline): ratio" for each pair that ran.
    void PrintRatios() const {
        for (const auto& [name, baseline] : pairs_) {
            const auto measured = times_.find(name), base = times_.find(baseline);
            if (measured != times_.end() && base != times_.end() && base->second > 0)
                std::printf("%s / %s (baseline): %.3g\n", name.c_str(), baseline.c_str(),
                            measured->second / base->second);
        }
    }

private:
    std::vector<std::pair<std::string, std::string>> pairs_;
    std::map<std::string, double> times_;
};

// A main that runs the benchmarks and prints the ratios of `pairs`.
inline int RunBenchmarksWithRatios(int argc, char** argv,
                                   std::vector<std::pair<std::string, std::string>> pairs) {
    benchmark::Initialize(&argc, argv);
    TRatioReporter reporter(std::move(pairs));
    benchmark::RunSpecifiedBenchmarks(&reporter);
    reporter.PrintRatios();
    benchmark::Shutdown();
    return 0;
}
