#include "testsupport/EtcdServer.h"

#include "testsupport/Env.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <httplib.h>

#include <chrono>
#include <sstream>
#include <stdexcept>
#include <thread>

namespace testsupport {

namespace {
std::string EtcdBin() { return GetEnvOr("UPGRADE_ETCD_BIN", "etcd"); }
std::string EtcdctlBin() { return GetEnvOr("UPGRADE_ETCDCTL_BIN", "etcdctl"); }
}  // namespace

EtcdServer::EtcdServer() : m_dir(std::make_unique<TempDir>("etcd"))
{
    m_password = NewTestPassword("Et_");
    for (int attempt = 0; attempt < 5; ++attempt) {
        int client = FreePort();
        int peer = FreePort();
        if (peer == client) continue;
        m_hostPort = "127.0.0.1:" + std::to_string(client);
        m_endpoint = "http://" + m_hostPort;
        std::string peerUrl = "http://127.0.0.1:" + std::to_string(peer);
        m_argv = std::vector<std::string>{EtcdBin(), "--name", "t", "--data-dir", (m_dir->Path() / "data").string(),
                                     "--listen-client-urls", m_endpoint, "--advertise-client-urls", m_endpoint,
                                     "--listen-peer-urls", peerUrl, "--initial-advertise-peer-urls", peerUrl,
                                     "--initial-cluster", "t=" + peerUrl, "--log-level", "error"};
        m_proc = std::make_unique<ChildProcess>(m_argv, m_dir->Str());
        if (!WaitForPort(client, 15000)) {
            m_proc.reset();
            continue;
        }
        // Wait until the server answers, then turn on authentication.
        WaitHealthy();
        Run({EtcdctlBin(), "--endpoints", m_endpoint, "user", "add", "root:" + m_password}, {{"ETCDCTL_API", "3"}});
        Run({EtcdctlBin(), "--endpoints", m_endpoint, "user", "grant-role", "root", "root"}, {{"ETCDCTL_API", "3"}});
        RunResult en = Run({EtcdctlBin(), "--endpoints", m_endpoint, "auth", "enable"}, {{"ETCDCTL_API", "3"}});
        if (en.exitCode != 0) throw std::runtime_error("etcd auth enable failed: " + en.err);
        return;
    }
    throw std::runtime_error("cannot start a private etcd server");
}

EtcdServer::~EtcdServer()
{
    m_proc.reset();  // stops the server before its folder goes
}

void EtcdServer::WaitHealthy() const
{
    for (int i = 0; i < 100; ++i) {
        RunResult r = Run({EtcdctlBin(), "--endpoints", m_endpoint, "endpoint", "health"}, {{"ETCDCTL_API", "3"}});
        if (r.exitCode == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

int64_t EtcdServer::Logins() const
{
    httplib::Client cli(m_endpoint);
    auto r = cli.Get("/metrics");
    if (!r || r->status != 200) throw std::runtime_error("etcd metrics not available");
    // grpc_server_handled_total{grpc_code="OK",grpc_method="Authenticate",...} 3
    int64_t total = 0;
    std::istringstream in(r->body);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("grpc_server_handled_total{", 0) != 0) continue;
        if (line.find("grpc_method=\"Authenticate\"") == std::string::npos) continue;
        total += std::stoll(line.substr(line.rfind(' ') + 1));
    }
    return total;
}

void EtcdServer::ChangePassword(const std::string& password)
{
    httplib::Client cli(m_endpoint);
    std::string login = "{\"name\":\"" + m_user + "\",\"password\":\"" + m_password + "\"}";
    auto auth = cli.Post("/v3/auth/authenticate", login, "application/json");
    auto at = auth ? auth->body.find("\"token\":\"") : std::string::npos;
    if (at == std::string::npos) throw std::runtime_error("etcd login failed");
    at += 9;
    std::string token = auth->body.substr(at, auth->body.find('"', at) - at);
    std::string change = "{\"name\":\"" + m_user + "\",\"password\":\"" + password + "\"}";
    auto r = cli.Post("/v3/auth/user/changepw", {{"Authorization", token}}, change, "application/json");
    if (!r || r->status != 200) throw std::runtime_error("etcd password change failed");
    m_password = password;
}

void EtcdServer::Restart()
{
    m_proc.reset();
    m_proc = std::make_unique<ChildProcess>(m_argv, m_dir->Str());
    if (!WaitForPort(std::stoi(m_hostPort.substr(m_hostPort.rfind(':') + 1)), 15000)) {
        throw std::runtime_error("etcd did not start again");
    }
    WaitHealthy();
}

std::string EtcdServer::Ctl(const std::vector<std::string>& args)
{
    std::vector<std::string> argv = {EtcdctlBin(), "--endpoints", m_endpoint, "--user", m_user + ":" + m_password};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = Run(argv, {{"ETCDCTL_API", "3"}});
    if (r.exitCode != 0) throw std::runtime_error("etcdctl failed: " + r.err);
    return r.out;
}

void EtcdServer::Put(const std::string& key, const std::string& value) { Ctl({"put", key, value}); }

std::string EtcdServer::Get(const std::string& key)
{
    std::string out = Ctl({"get", key, "--print-value-only"});
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::map<std::string, std::string> EtcdServer::GetPrefix(const std::string& prefix)
{
    std::string out = Ctl({"get", prefix, "--prefix"});
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    std::string k, v;
    while (std::getline(in, k) && std::getline(in, v)) m[k] = v;
    return m;
}

}  // namespace testsupport
