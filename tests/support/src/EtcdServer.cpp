/*
 * Runs a private etcd server for one test in a temporary folder, placed under /dev/shm when it is
 * usable. TLS is optional: server-only, or server plus client certificates. The constructor makes
 * certificates, picks ports, starts etcd as a child process, waits for health, adds a root user
 * with a fresh password and enables authentication. Later calls go through etcdctl with m_user and
 * m_password, or through the HTTP gateway for metrics and password changes. m_argv is kept so
 * Restart can relaunch the same server on the same data folder.
 */
#include "testsupport/EtcdServer.h"

#include "testsupport/Env.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <httplib.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

namespace testsupport {

namespace {
std::string EtcdBin() { return GetEnvOr("UPGRADE_ETCD_BIN", "etcd"); }
std::string EtcdctlBin() { return GetEnvOr("UPGRADE_ETCDCTL_BIN", "etcdctl"); }

// etcd syncs its log to disk on every write; on a busy machine that alone
// makes requests time out. A test server's data may live in memory.
std::filesystem::path DataBase()
{
    // Passing ec makes the filesystem check report failure instead of throwing. An empty path is
    // returned when /dev/shm is missing or not writable.
    std::error_code ec;
    const std::filesystem::path shm = "/dev/shm";
    if (std::filesystem::is_directory(shm, ec) && ::access(shm.c_str(), W_OK) == 0) return shm;
    return {};
}

void Openssl(const std::vector<std::string>& args, const std::string& dir)
{
    std::vector<std::string> argv = {"openssl"};
    argv.insert(argv.end(), args.begin(), args.end());
    RunResult r = Run(argv, {}, dir);
    // The error names the openssl subcommand, the first argument, and includes its stderr.
    if (r.exitCode != 0) throw std::runtime_error("openssl " + args.front() + " failed: " + r.err);
}

// An HTTP client of the server's gateway, with its TLS files.
std::unique_ptr<httplib::Client> Gateway(const EtcdServer& s)
{
    // The client certificate and key paths are empty unless client certificates were issued. The
    // CA is set only when a CA file exists.
    auto cli = std::make_unique<httplib::Client>(s.Endpoint(), s.ClientCertFile(), s.ClientKeyFile());
    if (!s.CaFile().empty()) cli->set_ca_cert_path(s.CaFile());
    return cli;
}
}  // namespace

EtcdServer::EtcdServer(EtcdTls tls) : m_dir(std::make_unique<TempDir>("etcd", DataBase()))
{
    m_password = NewTestPassword("Et_");
    if (tls != EtcdTls::None) MakeCertificates(tls == EtcdTls::ServerAndClient);
    const std::string scheme = tls == EtcdTls::None ? "http://" : "https://";
    // Up to five attempts. FreePort releases each port, so the two picks can coincide, or another
    // process can take a port before etcd binds it. If the client port does not open within 15 s,
    // the child is dropped and new ports are tried.
    for (int attempt = 0; attempt < 5; ++attempt) {
        int client = FreePort();
        int peer = FreePort();
        if (peer == client) continue;
        m_hostPort = "127.0.0.1:" + std::to_string(client);
        m_endpoint = scheme + m_hostPort;
        // Peer traffic stays plain http even when clients use TLS.
        std::string peerUrl = "http://127.0.0.1:" + std::to_string(peer);
        m_argv = std::vector<std::string>{EtcdBin(), "--name", "t", "--data-dir", (m_dir->Path() / "data").string(),
                                     "--listen-client-urls", m_endpoint, "--advertise-client-urls", m_endpoint,
                                     "--listen-peer-urls", peerUrl, "--initial-advertise-peer-urls", peerUrl,
                                     "--initial-cluster", "t=" + peerUrl, "--log-level", "error"};
        if (tls != EtcdTls::None) {
            m_argv.insert(m_argv.end(), {"--cert-file", m_serverCert, "--key-file", m_serverKey});
        }
        if (tls == EtcdTls::ServerAndClient) {
            m_argv.insert(m_argv.end(), {"--trusted-ca-file", m_caFile, "--client-cert-auth"});
        }
        m_proc = std::make_unique<ChildProcess>(m_argv, m_dir->Str());
        if (!WaitForPort(client, 15000)) {
            m_proc.reset();
            continue;
        }
        // Wait until the server answers, then turn on authentication.
        WaitHealthy();
        // etcd refuses to enable authentication without a root user holding the root role, so the
        // user and grant steps must come first. Only the final auth enable step is checked.
        Run(CtlArgv({"user", "add", "root:" + m_password}), {{"ETCDCTL_API", "3"}});
        Run(CtlArgv({"user", "grant-role", "root", "root"}), {{"ETCDCTL_API", "3"}});
        RunResult en = Run(CtlArgv({"auth", "enable"}), {{"ETCDCTL_API", "3"}});
        if (en.exitCode != 0) throw std::runtime_error("etcd auth enable failed: " + en.err);
        return;
    }
    throw std::runtime_error("cannot start a private etcd server");
}

// Creates a self-signed CA with a P-256 key, valid for two days, in the tls subfolder. It then
// issues the server certificate and, when client is true, a client certificate. The key options
// are inserted after "req" because openssl reads options after its subcommand.
void EtcdServer::MakeCertificates(bool client)
{
    const std::string dir = (m_dir->Path() / "tls").string();
    std::filesystem::create_directories(dir);
    const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes"};
    std::vector<std::string> ca = {"req", "-x509", "-keyout", "ca.key", "-out", "ca.pem", "-days", "2", "-subj",
                                   "/CN=upgrade test etcd CA"};
    ca.insert(ca.begin() + 1, newKey.begin(), newKey.end());
    Openssl(ca, dir);
    m_caFile = dir + "/ca.pem";
    // A key and a certificate of the CA with the subject and the extensions; the
    // path of the certificate, then of the key.
    auto issue = [&](const std::string& name, const std::string& subject, const std::string& extensions) {
        WriteFile(std::filesystem::path(dir) / (name + ".ext"), extensions);
        std::vector<std::string> req = {"req", "-keyout", name + ".key", "-out", name + ".csr", "-subj", subject};
        req.insert(req.begin() + 1, newKey.begin(), newKey.end());
        Openssl(req, dir);
        Openssl({"x509", "-req", "-in", name + ".csr", "-CA", "ca.pem", "-CAkey", "ca.key", "-CAcreateserial", "-days",
                 "2", "-extfile", name + ".ext", "-out", name + ".pem"},
                dir);
        return std::make_pair(dir + "/" + name + ".pem", dir + "/" + name + ".key");
    };
    // etcd's gateway dials the server with the server's own certificate, so it
    // serves both ends.
    std::tie(m_serverCert, m_serverKey) =
        issue("server", "/CN=127.0.0.1", "subjectAltName=IP:127.0.0.1,DNS:localhost\nextendedKeyUsage=serverAuth,clientAuth\n");
    // etcd's gateway refuses a client certificate that has a common name.
    if (client) std::tie(m_clientCert, m_clientKey) = issue("client", "/O=upgrade test client", "extendedKeyUsage=clientAuth\n");
}

std::vector<std::string> EtcdServer::CtlArgv(const std::vector<std::string>& args) const
{
    // --cacert is added only when a CA exists, and --cert/--key only when client certificates were
    // made. This matches the server's TLS mode.
    std::vector<std::string> argv = {EtcdctlBin(), "--endpoints", m_endpoint};
    if (!m_caFile.empty()) argv.insert(argv.end(), {"--cacert", m_caFile});
    if (!m_clientCert.empty()) argv.insert(argv.end(), {"--cert", m_clientCert, "--key", m_clientKey});
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

EtcdServer::~EtcdServer()
{
    m_proc.reset();  // stops the server before its folder goes
}

void EtcdServer::WaitHealthy() const
{
    // Up to 100 health checks, 50 ms apart, about five seconds in all. It returns without error
    // even if the server never reports healthy.
    for (int i = 0; i < 100; ++i) {
        RunResult r = Run(CtlArgv({"endpoint", "health"}), {{"ETCDCTL_API", "3"}});
        if (r.exitCode == 0) return;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

// Sums the counts of every Authenticate gRPC call across all result codes. The number after the
// last space of each matching line is parsed, so a line ending in " 3" adds 3. Throws if the
// metrics page is unreachable.
int64_t EtcdServer::Logins() const
{
    auto r = Gateway(*this)->Get("/metrics");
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

// Logs in through the gateway's JSON API to get a token, which is sent as the bare Authorization
// header. m_password changes only after the server accepts the new password, so later Ctl calls
// keep working.
void EtcdServer::ChangePassword(const std::string& password)
{
    std::unique_ptr<httplib::Client> gateway = Gateway(*this);
    httplib::Client& cli = *gateway;
    std::string login = "{\"name\":\"" + m_user + "\",\"password\":\"" + m_password + "\"}";
    auto auth = cli.Post("/v3/auth/authenticate", login, "application/json");
    auto at = auth ? auth->body.find("\"token\":\"") : std::string::npos;
    if (at == std::string::npos) throw std::runtime_error("etcd login failed");
    // 9 is the length of "token":" with its quotes, so at now points at the first character of the
    // token.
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
    // The credentials go before the caller's arguments. Any non-zero exit throws with etcdctl's
    // stderr.
    std::vector<std::string> withUser = {"--user", m_user + ":" + m_password};
    withUser.insert(withUser.end(), args.begin(), args.end());
    RunResult r = Run(CtlArgv(withUser), {{"ETCDCTL_API", "3"}});
    if (r.exitCode != 0) throw std::runtime_error("etcdctl failed: " + r.err);
    return r.out;
}

void EtcdServer::Put(const std::string& key, const std::string& value) { Ctl({"put", key, value}); }

std::string EtcdServer::Get(const std::string& key)
{
    std::string out = Ctl({"get", key, "--print-value-only"});
    // Only one trailing newline is stripped. A missing key gives an empty string.
    if (!out.empty() && out.back() == '\n') out.pop_back();
    return out;
}

std::map<std::string, std::string> EtcdServer::GetPrefix(const std::string& prefix)
{
    // etcdctl prints each key and its value on alternating lines, so lines are read in pairs. A
    // final unpaired line is ignored.
    std::string out = Ctl({"get", prefix, "--prefix"});
    std::map<std::string, std::string> m;
    std::istringstream in(out);
    std::string k, v;
    while (std::getline(in, k) && std::getline(in, v)) m[k] = v;
    return m;
}

}  // namespace testsupport
