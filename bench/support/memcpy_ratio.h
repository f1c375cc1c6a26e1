// Runs the benchmarks and states their times as multiples of the benchmark
// named BM_Memcpy in the same run (median of repetitions where there are
// some; processor time, which a busy machine disturbs less than wall time).
#pragma once

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

class MemcpyRatioReporter : public benchmark::ConsoleReporter {
public:
    // Lists the runs whose names start with prefix, under title.
    MemcpyRatioReporter(std::string title, std::string prefix)
        : title_(std::move(title)), prefix_(std::move(prefix)) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name != "median") continue;
            if (run.error_occurred) continue;
            times_[run.run_name.str()] = run.GetAdjustedCPUTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const auto memcpyTime = times_.find("BM_Memcpy");
        if (memcpyTime == times_.end() || memcpyTime->second <= 0) return;
        std::printf("\n%s\n", title_.c_str());
        for (const auto& [name, time] : times_)
            if (name != "BM_Memcpy" && name.rfind(prefix_, 0) == 0)
                std::printf("  %-28s %7.2fx\n", name.c_str(), time / memcpyTime->second);
    }

private:
    std::string title_;
    std::string prefix_;
    std::map<std::string, double> times_;
};

inline int RunWithMemcpyRatios(int argc, char** argv, const std::string& title,
                               const std::string& prefix) {
    benchmark::Initialize(&argc, argv);
    MemcpyRatioReporter reporter(title, prefix);
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
