// GET /api/upgrade/version of the running panel side by side with a bare key
// read from etcd's gateway with a token, both over loopback against one etcd
// with authentication on. Every request opens its own connection (as curl
// does). Besides the mean per request, the counters give the median and the
// 90th percentile of single requests in milliseconds.
#include "bench/ServedPanel.h"
#include "pkg/crypto/Base64.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using nlohmann::json;

// The served panel, and a token of its etcd user for the bare reads.
struct Setup {
    bench::ServedPanel served;
    testsupport::EtcdServer& etcd = served.etcd;
    int port = served.port;
    std::string token;

    Setup()
    {
        httplib::Client cli(etcd.Endpoint());
        auto login = cli.Post("/v3/auth/authenticate", json({{"name", etcd.User()}, {"password", etcd.Password()}}).dump(),
                              "application/json");
        if (!login || login->status != 200) throw std::runtime_error("cannot log in to etcd");
        token = json::parse(login->body).at("token").get<std::string>();
    }
};

Setup& Shared()
{
    static Setup setup;
    return setup;
}

// Times each request; a failed request ends the benchmark with an error.
template <class Request>
void Measure(benchmark::State& state, Request request)
{
    std::vector<double> ms;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        if (!request()) {
            state.SkipWithError("request failed");
            return;
        }
        ms.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(ms.begin(), ms.end());
    state.counters["median_ms"] = benchmark::Counter(ms[ms.size() / 2], benchmark::Counter::kAvgThreads);
    state.counters["p90_ms"] = benchmark::Counter(ms[ms.size() * 9 / 10], benchmark::Counter::kAvgThreads);
}

void BM_EtcdGatewayRead(benchmark::State& state)
{
    Setup& s = Shared();
    std::string body = json({{"key", crypto::EnCodeBase64(bench::kVersionKey)}}).dump();
    Measure(state, [&] {
        httplib::Client cli(s.etcd.Endpoint());
        auto r = cli.Post("/v3/kv/range", {{"Authorization", s.token}}, body, "application/json");
        return r && r->status == 200 && r->body.find("\"kvs\"") != std::string::npos;
    });
}

void BM_PanelGetVersion(benchmark::State& state)
{
    Setup& s = Shared();
    Measure(state, [&] {
        httplib::Client cli("127.0.0.1", s.port);
        auto r = cli.Get("/api/upgrade/version");
        return r && r->status == 200 && r->body.find("\"current_version\":\"V2.0\"") != std::string::npos;
    });
}

}  // namespace

BENCHMARK(BM_EtcdGatewayRead)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PanelGetVersion)->Unit(benchmark::kMillisecond)->UseRealTime();
// Many browsers at once: each thread is one client.
BENCHMARK(BM_PanelGetVersion)->Threads(16)->Unit(benchmark::kMillisecond)->UseRealTime();

BENCHMARK_MAIN();
