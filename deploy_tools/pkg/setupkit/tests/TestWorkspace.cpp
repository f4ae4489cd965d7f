/*
 * Builds the per-test panel workspace for the setupkit tests and captures what the code under test
 * logs. The Workspace constructor copies a fixture tree into the folder m_dir and points the
 * program-folder override at its bin folder. It also clears the UPGRADE_* key variables and sends
 * both the admin logger and the rt logger into a shared LogCapture; the destructor undoes the
 * override and the loggers. WriteEtcdJson and UseEtcd rewrite install/setup_info/etcd.json so that
 * the code under test connects to a given EtcdServer.
 */
#include "TestWorkspace.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/rt/Logger.h"
#include "testsupport/EtcdServer.h"

#include <nlohmann/json.hpp>

#include <cstdlib>
#include <stdexcept>

namespace paneltest {

void LogCapture::Add(std::string line)
{
    // One mutex guards Add, All and Lines, so a reader never sees the vector while a line is being
    // appended.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_lines.push_back(std::move(line));
}

std::string LogCapture::All() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string all;
    for (const std::string& l : m_lines) all += l + "\n";
    return all;
}

std::vector<std::string> LogCapture::Lines() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Returns a copy taken under the lock.
    return m_lines;
}

std::vector<std::string> ScriptErrorWarnings(const Workspace& ws)
{
    std::vector<std::string> out;
    for (const std::string& line : ws.LogLines()) {
        // Parsing without exceptions turns a non-JSON line into a value that is not an object, so
        // the line is skipped.
        nlohmann::json r = nlohmann::json::parse(line, nullptr, false);
        if (!r.is_object() || r.value("msg", "") != "the SQL script printed error lines") continue;
        // Throwing makes a test fail loudly if this message is ever logged at another level.
        if (r.value("level", "") != "warn") throw std::runtime_error("script warning of another level: " + line);
        // Each entry reads "script: count", with -1 when error_lines is absent.
        out.push_back(r.value("script", "") + ": " + std::to_string(r.value("error_lines", -1)));
    }
    return out;
}

std::filesystem::path FixturePath(const std::string& rel) { return std::filesystem::path(UPGRADE_FIXTURES_DIR) / rel; }

Workspace::Workspace() : m_dir("panelws"), m_logs(std::make_shared<LogCapture>())
{
    testsupport::CopyTree(FixturePath("panel/workspace"), m_dir.Path());
    std::filesystem::create_directories(m_dir.Path() / "bin");
    std::filesystem::permissions(m_dir.Path() / "install/setup_info/keys.json",
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    setupkit::filesystem::SetCurrentDirectoryOverride((m_dir.Path() / "bin").string());
    // Cleared so that variables from the shell or an earlier test cannot override keys.json, since
    // the environment wins value by value.
    for (const char* name : {"UPGRADE_PASSWORD_KEY", "UPGRADE_PASSWORD_IV", "UPGRADE_PKI_KEY", "UPGRADE_PKI_IV"}) {
        unsetenv(name);
    }
    logging::Logger::Options o;
    // The lambda holds its own shared pointer, so the capture lives as long as the logger that
    // writes to it.
    auto logs = m_logs;
    o.write = [logs](std::string_view line) { logs->Add(std::string(line)); };
    auto logger = std::make_shared<logging::Logger>(o);
    setupkit::SetAdminLogger(logger);
    rt::SetLogger(logger);
}

Workspace::~Workspace()
{
    // Resetting these lets later tests without a Workspace see the real program folder and no
    // captured logger.
    setupkit::filesystem::SetCurrentDirectoryOverride("");
    setupkit::SetAdminLogger(nullptr);
    rt::SetLogger(nullptr);
}

void Workspace::WriteEtcdJson(const std::vector<std::string>& installedHosts, const std::vector<std::string>& defaultHosts,
                              const std::string& user, const std::string& plainPassword, const EtcdTlsFiles& tls)
{
    std::string stored;
    // An empty password is stored as the empty string without calling Encrypt, so this also works
    // when no key is available.
    if (!plainPassword.empty()) {
        auto enc = setupkit::encrypt::Encrypt(plainPassword);
        if (!enc.Ok()) throw std::runtime_error("cannot encrypt the etcd password: " + enc.err.Text());
        stored = enc.value;
    }
    // ordered_json keeps the members in the order they are set here.
    nlohmann::ordered_json j;
    j["schema"] = "http";
    j["default_hosts"] = defaultHosts;
    j["installed_hosts"] = installedHosts;
    j["user"] = user;
    j["password"] = stored;
    // Each TLS member is written only when given, so a case can leave out any of them.
    if (!tls.caFile.empty()) j["ca_file"] = tls.caFile;
    if (!tls.certFile.empty()) j["cert_file"] = tls.certFile;
    if (!tls.keyFile.empty()) j["key_file"] = tls.keyFile;
    testsupport::WriteFile(m_dir.Path() / "install/setup_info/etcd.json", j.dump(2));
}

void Workspace::UseEtcd(const testsupport::EtcdServer& etcd)
{
    // A server without a CA file is plain, reached by host and port; a TLS server gets its
    // endpoint and absolute CA, certificate and key paths.
    if (etcd.CaFile().empty()) {
        WriteEtcdJson({etcd.HostPort()}, {}, etcd.User(), etcd.Password());
    } else {
        WriteEtcdJson({etcd.Endpoint()}, {}, etcd.User(), etcd.Password(),
                      {etcd.CaFile(), etcd.ClientCertFile(), etcd.ClientKeyFile()});
    }
}

}  // namespace paneltest
