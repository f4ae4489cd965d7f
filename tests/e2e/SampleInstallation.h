#pragma once
// The sample installation (examples/workspace) as an administrator meets it: a
// copy of the workspace laid out by scripts/sample-installation with a database
// and logins of its own names, a private etcd, and the built upgradepanel serving
// it; the README's "Try it" calls sent over loopback HTTP.
#include "testsupport/PgDatabase.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace testsupport {
class EtcdServer;
class TempDir;
}  // namespace testsupport
namespace paneltest {
class RunningPanel;
}
namespace httplib {
class Client;
}

namespace e2e {

struct DropInstallation;

// One call of the README's "Try it", by the name its route ends in.
struct Call {
    std::string name;    // "version", "database", "connect", "check_rt", ..., "upgrade_change_link"
    std::string method;  // "PUT" or "POST"
    std::string path;    // below /api/upgrade
    std::string body;    // "" for none; "$RECORD" for the 2024 database record
};

// Every call in the README's order; the steps from "upgrade_basedata" on are
// the ones a second run repeats.
const std::vector<Call>& TryItCalls();
std::vector<Call> StepCalls();
const Call& CallNamed(const std::string& name);

// A record of the platform log (the panel's workspace log/kel.log).
struct LogRecord {
    std::string key;  // "infomsg", "errormsg", "tickmsg"
    std::string text; // everything after the key and level
};

struct Reply {
    int status = 0;       // 0: no answer
    std::string body;
    std::string contentType;
    std::vector<LogRecord> log;  // what the platform logged during the call
};

// What the target login sees in its own schema (table -> its rows as text,
// sorted) and the services stand-in's store (relative path -> size and digest).
struct Snapshot {
    std::map<std::string, std::vector<std::string>> tables;
    std::map<std::string, std::string> files;
};
// The tables and files that differ, with a few of the rows that went and came
// ("" when nothing differs).
std::string Diff(const Snapshot& before, const Snapshot& after);

class SampleInstallation {
public:
    SampleInstallation();
    ~SampleInstallation();
    SampleInstallation(const SampleInstallation&) = delete;
    SampleInstallation& operator=(const SampleInstallation&) = delete;

    // Starts the panel on the workspace (after any change of the 2024 rows).
    void StartPanel();
    Reply Send(const Call& call);
    Reply Send(const std::string& name) { return Send(CallNamed(name)); }

    // A GET of the platform services' stand-in (started by the runtime check), as
    // the README's calls send it: status and body.
    std::pair<int, std::string> ServicesGet(const std::string& path);

    // Sessions as the 2024 login (its schema) and as the new database's login.
    testsupport::OdbcSession& Legacy();
    testsupport::OdbcSession& Target();
    // The rows of a query as text: columns joined by "|", rows by "\n"; NULL as "NULL".
    std::string Text(const std::string& sql);

    Snapshot Take();
    const std::filesystem::path& Workspace() const { return m_ws; }
    const std::string& Database() const { return m_db; }
    const std::string& LegacyUser() const { return m_legacyUser; }
    const std::string& TargetUser() const { return m_targetUser; }

private:
    std::vector<LogRecord> LogSince(uintmax_t offset) const;
    uintmax_t LogSize() const;

    std::unique_ptr<testsupport::TempDir> m_dir;
    std::filesystem::path m_ws;
    std::unique_ptr<testsupport::EtcdServer> m_etcd;
    std::string m_db, m_targetUser, m_targetPassword, m_legacyUser, m_legacyPassword, m_record, m_services;
    // Drops the database and the logins, also when the layout stopped half-way.
    std::unique_ptr<DropInstallation> m_drop;
    std::unique_ptr<testsupport::OdbcSession> m_legacy, m_target;
    std::unique_ptr<paneltest::RunningPanel> m_panel;
    std::unique_ptr<httplib::Client> m_http;
};

}  // namespace e2e
