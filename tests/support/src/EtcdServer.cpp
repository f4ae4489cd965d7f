#include "testsupport/EtcdServer.h"

#include "testsupport/Env.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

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
        m_proc = std::make_unique<ChildProcess>(
            std::vector<std::string>{EtcdBin(), "--name", "t", "--data-dir", (m_dir->Path() / "data").string(),
                                     "--listen-client-urls", m_endpoint, "--advertise-client-urls", m_endpoint,
                                     "--listen-peer-urls", peerUrl, "--initial-advertise-peer-urls", peerUrl,
                                     "--initial-cluster", "t=" + peerUrl, "--log-level", "error"},
            m_dir->Str());
        if (!WaitForPort(client, 15000)) {
            m_proc.reset();
            continue;
        }
        // Wait until the server answers, then turn on authentication.
        for (int i = 0; i < 100; ++i) {
            RunResult r = Run({EtcdctlBin(), "--endpoints", m_endpoint, "endpoint", "health"}, {{"ETCDCTL_API", "3"}});
            if (r.exitCode == 0) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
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
