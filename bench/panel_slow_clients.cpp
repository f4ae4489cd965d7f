// GET /api/upgrade/version of the running panel while 200 connections trickle one
// header byte every 2 s (each opened again as soon as the panel ends it), beside
// the same GET on a quiet panel. Every request opens its own connection and waits
// at most 20 s for its answer; the requests go out 100 ms apart, so the trickling
// run spans the panel's header deadline more than once. Besides the mean, the
// counters give the median, the 90th percentile and the slowest request in
// milliseconds, and how many slow connections the panel ended meanwhile.
#include "bench/RatioReport.h"
#include "bench/ServedPanel.h"

#include "testsupport/SlowClients.h"

#include <benchmark/benchmark.h>
#include <httplib.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;

bench::ServedPanel& Shared()
{
    static bench::ServedPanel panel;
    return panel;
}

void Measure(benchmark::State& state, int port)
{
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        httplib::Client cli("127.0.0.1", port);
        cli.set_connection_timeout(kPatience);
        cli.set_read_timeout(kPatience);
        auto r = cli.Get("/api/upgrade/version");
        double took = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
        if (!r) {
            state.SkipWithError(("no answer within 20 s (" + httplib::to_string(r.error()) + ")").c_str());
            return;
        }
        if (r->status != 200) {
            state.SkipWithError(("answered " + std::to_string(r->status)).c_str());
            return;
        }
        state.SetIterationTime(took / 1000);
        ms.push_back(took);
        std::this_thread::sleep_for(100ms);
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = ms[ms.size() / 2];
    state.counters["p90_ms"] = ms[ms.size() * 9 / 10];
    state.counters["max_ms"] = ms.back();
}

void BM_GetVersionQuiet(benchmark::State& state) { Measure(state, Shared().port); }

void BM_GetVersionTrickled(benchmark::State& state)
{
    bench::ServedPanel& panel = Shared();
    testsupport::SlowClients slow(panel.port, {200, 2000ms, false, true});
    // Every slow connection has sent its request line and a header byte.
    std::this_thread::sleep_for(3s);
    Measure(state, panel.port);
    // The slow connections the panel ended while the requests went out.
    state.counters["slow_ended"] = static_cast<double>(slow.Ended().size());
}

}  // namespace

BENCHMARK(BM_GetVersionQuiet)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GetVersionTrickled)->Iterations(100)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return bench::RunWithRatio(argc, argv, "BM_GetVersionTrickled/iterations:100/manual_time",
                               "BM_GetVersionQuiet/iterations:100/manual_time", "trickled/quiet");
}
