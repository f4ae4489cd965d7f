#pragma once
// For benchmarks that measure our code against a reference in the same run:
// runs every registered benchmark with the console report, then prints the
// ratio of the two named benchmarks' real time per iteration.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace bench {

class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs)
            if (run.run_type == Run::RT_Iteration && !run.error_occurred)
                seconds[run.benchmark_name()] = run.GetAdjustedRealTime();
        ConsoleReporter::ReportRuns(runs);
    }
    std::map<std::string, double> seconds;
};

// `measured` and `reference` are full benchmark names as the report shows them
// (for example "BM_Copy/iterations:3/real_time").
inline int RunWithRatio(int argc, char** argv, const std::string& measured, const std::string& reference,
                        const char* label)
{
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    const auto ours = reporter.seconds.find(measured);
    const auto theirs = reporter.seconds.find(reference);
    if (ours != reporter.seconds.end() && theirs != reporter.seconds.end() && theirs->second > 0)
        std::printf("%s: %.2f\n", label, ours->second / theirs->second);
    benchmark::Shutdown();
    return 0;
}

}  // namespace bench
