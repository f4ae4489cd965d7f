#pragma once
// A copy of the panel's fixture workspace in a temp folder, taken as the
// workspace of the code under test, with loggers that keep what they write.
#include "testsupport/TempDir.h"

#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace testsupport {
class EtcdServer;
}

namespace paneltest {

// Collects the records of a logger.
class LogCapture {
public:
    void Add(std::string line);
    std::string All() const;
    std::vector<std::string> Lines() const;

private:
    mutable std::mutex m_mutex;
    std::vector<std::string> m_lines;
};

// The TLS members of etcd.json; empty ones are left out.
struct EtcdTlsFiles {
    std::string caFile, certFile, keyFile;
};

class Workspace {
public:
    Workspace();
    ~Workspace();
    Workspace(const Workspace&) = delete;
    Workspace& operator=(const Workspace&) = delete;

    const std::filesystem::path& Root() const { return m_dir.Path(); }
    std::filesystem::path operator/(const std::string& rel) const { return m_dir.Path() / rel; }
    // Writes install/setup_info/etcd.json (the password in the stored form).
    void WriteEtcdJson(const std::vector<std::string>& installedHosts, const std::vector<std::string>& defaultHosts,
                       const std::string& user, const std::string& plainPassword, const EtcdTlsFiles& tls = {});
    // etcd.json for the server: its "host:port", or with TLS its https endpoint and files.
    void UseEtcd(const testsupport::EtcdServer& etcd);
    // What the setup kit and the program logger wrote.
    std::string Logs() const { return m_logs->All(); }
    std::vector<std::string> LogLines() const { return m_logs->Lines(); }

private:
    testsupport::TempDir m_dir;
    std::shared_ptr<LogCapture> m_logs;
};

// The warning records of SQL script runs so far, each as "<script>: <error lines>".
std::vector<std::string> ScriptErrorWarnings(const Workspace& ws);

// Fixture folders.
std::filesystem::path FixturePath(const std::string& rel);

}  // namespace paneltest
