// GET /api/upgrade/version of the running panel side by side with a bare key
// read from etcd's gateway with a token, both over loopback against one etcd
// with authentication on. Every request opens its own connection (as curl
// does). Besides the mean per request, the counters give the median and the
// 90th percentile of single requests in milliseconds.
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/crypto/Base64.h"

#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <benchmark/benchmark.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using nlohmann::json;

const char* const kVersionKey = "/vorn/plm/upgrade/version";

// The panel served from a copy of the test workspace whose etcd.json names the
// private etcd with its user, and a token of that user for the bare reads.
struct Setup {
    testsupport::EtcdServer etcd;
    testsupport::TempDir ws{"panelbench"};
    std::unique_ptr<testsupport::ChildProcess> panel;
    int port = testsupport::FreePort();
    std::string token;

    Setup()
    {
        testsupport::CopyTree(fs::path(UPGRADE_FIXTURES_DIR) / "panel/workspace", ws.Path());
        fs::permissions(ws / "install/setup_info/keys.json", fs::perms::owner_read | fs::perms::owner_write);
        fs::create_directories(ws / "bin");
        fs::copy_file(fs::path(UPGRADE_BIN_DIR) / "upgradepanel", ws / "bin/upgradepanel");
        setupkit::filesystem::SetCurrentDirectoryOverride((ws / "bin").string());
        auto stored = setupkit::encrypt::Encrypt(etcd.Password());
        if (!stored.Ok()) throw std::runtime_error("cannot encrypt the etcd password: " + stored.err.Text());
        json settings = {{"schema", "http"},
                         {"default_hosts", json::array()},
                         {"installed_hosts", {etcd.HostPort()}},
                         {"user", etcd.User()},
                         {"password", stored.value}};
        testsupport::WriteFile(ws / "install/setup_info/etcd.json", settings.dump());
        etcd.Put(kVersionKey, "V2.0");

        panel = std::make_unique<testsupport::ChildProcess>(
            std::vector<std::string>{(ws / "bin/upgradepanel").string(), "-s", "-p", std::to_string(port)}, ws.Str());
        if (!testsupport::WaitForPort(port, 20000)) throw std::runtime_error("the panel does not serve");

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
    std::string body = json({{"key", crypto::EnCodeBase64(kVersionKey)}}).dump();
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
