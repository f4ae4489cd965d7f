/*
 * Builds a throwaway sample installation for the end-to-end tests and drives it over loopback
 * HTTP. The constructor copies examples/workspace into a temporary directory, leaving out what a
 * run would leave behind. It then starts a private etcd, picks database and login names with a
 * random suffix, registers their cleanup, runs scripts/sample-installation, and reads the 2024
 * record and the services address back from run/demo.env. StartPanel must come before Send, and
 * Send pairs each reply with the log/kel.log records written during the call. Take captures the
 * target schema's rows and the stored files so that Diff can report what a later step changed.
 */
#include "SampleInstallation.h"

#include "deploy_tools/upgrade/tests/PanelProcess.h"

#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <httplib.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <stdexcept>

namespace fs = std::filesystem;

namespace e2e {

namespace {

// Body of both workflow steps: state 0 with empty from and to, sent unchanged on every run.
const char* const kWorkflowBody = R"({"state":0,"from":"","to":""})";

// What a run of the panel or of the layout leaves in examples/workspace (the
// git-ignored parts): the copy starts without it, as a fresh checkout does.
bool LeftByARun(const fs::path& rel)
{
    // Only the first path component is tested against these, so a whole subtree goes:
    // "log/kel.log" matches through "log".
    static const std::set<std::string> top = {"run", "log", "temp"};
    static const std::set<std::string> exact = {"bin/upgradepanel", "install/setup_info/etcd.json",
                                                "install/setup_info/platform_services.json"};
    // generic_string uses '/' separators, so the exact names, the prefix and the regex all match
    // on every platform.
    const std::string s = rel.generic_string();
    if (top.count(rel.begin()->string()) || exact.count(s)) return true;
    // Matches a version directory's named child and anything under it. For example,
    // "install/upgrade/supported_version/V6.0/client/x" matches, while ".../V6.0/sql" itself does
    // not, since under sql only the named script is left out.
    static const std::regex version(
        R"(install/upgrade/supported_version/[^/]+/(client|temp|checkMetaError\.json|codemanagement/upgrade_custom_strategy|sql/[^/]+/initializeupgraedb\.sql)(/.*)?)");
    if (std::regex_match(s, version)) return true;
    // rfind at position 0 is a prefix test. Every uploaded file is left out except .gitkeep, and
    // the upload_file directory itself has no trailing slash, so it is still created in the copy.
    return s.rfind("install/upgrade/upload_file/", 0) == 0 && rel.filename() != ".gitkeep";
}

// The recursive iterator visits a directory before its contents, so create_directories always runs
// before any file copied into it; files already present in the target are overwritten.
void CopyWorkspace(const fs::path& from, const fs::path& to)
{
    fs::create_directories(to);
    for (auto it = fs::recursive_directory_iterator(from); it != fs::recursive_directory_iterator(); ++it) {
        const fs::path rel = fs::relative(it->path(), from);
        if (LeftByARun(rel)) {
            // Keeps the iterator out of a skipped directory, so none of its contents is visited or
            // copied.
            if (it->is_directory()) it.disable_recursion_pending();
            continue;
        }
        if (it->is_directory()) {
            fs::create_directories(to / rel);
        } else {
            fs::copy_file(it->path(), to / rel, fs::copy_options::overwrite_existing);
        }
    }
}

// Content digest for snapshots. Each byte is xored into the state, and the state is then
// multiplied, wrapping at 64 bits. The result is exactly 16 zero-padded lowercase hex digits,
// which fill the 17-byte buffer together with the terminator.
std::string Fnv1a(const std::string& data)
{
    uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : data) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    char out[17];
    std::snprintf(out, sizeof(out), "%016llx", static_cast<unsigned long long>(h));
    return out;
}

// The value of NAME='...' in run/demo.env.
std::string DemoValue(const fs::path& demoEnv, const std::string& name)
{
    // Returns the value of the first line starting with NAME=. "X='a b'" gives "a b", an unquoted
    // value is returned as it stands, and a lone "'" stays because the quote strip needs two
    // characters.
    std::istringstream in(testsupport::ReadFile(demoEnv));
    for (std::string line; std::getline(in, line);) {
        // The '=' is part of the prefix, so a name that only begins another name (X against X_2)
        // does not match.
        if (line.rfind(name + "=", 0) != 0) continue;
        std::string v = line.substr(name.size() + 1);
        if (v.size() >= 2 && v.front() == '\'' && v.back() == '\'') v = v.substr(1, v.size() - 2);
        return v;
    }
    // A missing name is fatal: the installation cannot be used without the record or the services
    // address.
    throw std::runtime_error(name + " is not in " + demoEnv.string());
}

}  // namespace

// Owned by SampleInstallation through m_drop. As the administrator, it drops the database, forcing
// off any sessions still connected, and then both roles. IF EXISTS lets it run after a layout that
// stopped half-way.
struct DropInstallation {
    std::string db, targetUser, legacyUser;
    ~DropInstallation()
    {
        // Every failure is swallowed, since an exception escaping a destructor would terminate the
        // test process.
        try {
            const testsupport::PgServer pg = testsupport::GetPgServer();
            testsupport::OdbcSession admin(
                testsupport::PgDatabase::ConnectionString("postgres", pg.adminUser, pg.adminPassword));
            // The database goes before the roles, because PostgreSQL refuses to drop a role that
            // still owns objects.
            admin.Exec("DROP DATABASE IF EXISTS \"" + db + "\" WITH (FORCE)");
            admin.Exec("DROP ROLE IF EXISTS \"" + legacyUser + "\"");
            admin.Exec("DROP ROLE IF EXISTS \"" + targetUser + "\"");
        } catch (...) {
            // The cluster is thrown away after the run anyway.
        }
    }
};

// Built once on first use. A "$RECORD" body is replaced in Send by the 2024 record from
// run/demo.env.
const std::vector<Call>& TryItCalls()
{
    static const std::vector<Call> calls = {
        {"version", "PUT", "/version", R"({"version":"V6.0"})"},
        {"database", "PUT", "/database", "$RECORD"},
        {"connect", "POST", "/database/func/connect", "$RECORD"},
        {"check_rt", "POST", "/func/check_rt", ""},
        {"check_meta", "POST", "/func/check_meta", ""},
        {"upgrade_basedata", "POST", "/func/upgrade_basedata", ""},
        {"check_vault", "POST", "/func/check_vault", ""},
        {"upgrade_vault", "POST", "/func/upgrade_vault", ""},
        {"query_original_workflow_template", "POST", "/func/query_original_workflow_template", ""},
        {"upgrade_workflow_template", "POST", "/func/upgrade_workflow_template", kWorkflowBody},
        {"upgrade_data", "POST", "/func/upgrade_data", ""},
        {"upgrade_workflow", "POST", "/func/upgrade_workflow", kWorkflowBody},
        {"upgrade_config", "POST", "/func/upgrade_config", ""},
        {"upgrade_code_data", "POST", "/func/upgrade_code_data", ""},
        {"upgrade_permission", "POST", "/func/upgrade_permission", ""},
        {"upgrade_project_data", "POST", "/func/upgrade_project_data", ""},
        {"upgrade_change_order", "POST", "/func/upgrade_change_order", ""},
        {"upgrade_change_link", "POST", "/func/upgrade_change_link", ""},
    };
    return calls;
}

// Copies the tail of TryItCalls from upgrade_basedata on, so version, database, connect, check_rt
// and check_meta are not repeated. Were that name absent, find_if would return end and the result
// would be empty.
std::vector<Call> StepCalls()
{
    const auto& all = TryItCalls();
    auto first = std::find_if(all.begin(), all.end(), [](const Call& c) { return c.name == "upgrade_basedata"; });
    return {first, all.end()};
}

// A linear search; an unknown name throws invalid_argument instead of returning a blank call.
const Call& CallNamed(const std::string& name)
{
    for (const Call& c : TryItCalls()) {
        if (c.name == name) return c;
    }
    throw std::invalid_argument("no call " + name);
}

// Row vectors must be sorted, as Take leaves them, because set_difference relies on order. For
// example, 5 rows before and 6 after with one row replaced gives "table x changed: 5 -> 6 rows, 1
// rows went, 2 came".
std::string Diff(const Snapshot& before, const Snapshot& after)
{
    std::string out;
    auto rows = [&out](const char* what, const std::vector<std::string>& list) {
        // At most three rows per side, each cut to 400 characters plus "...". Seven rows gone
        // prints three of them and then "... 4 more".
        const size_t shown = std::min<size_t>(list.size(), 3);
        for (size_t i = 0; i < shown; ++i) {
            const std::string& r = list[i];
            out += std::string("    ") + what + " " + (r.size() > 400 ? r.substr(0, 400) + "..." : r) + "\n";
        }
        if (list.size() > shown) out += "    ... " + std::to_string(list.size() - shown) + " more\n";
    };
    for (const auto& [name, was] : before.tables) {
        auto it = after.tables.find(name);
        if (it == after.tables.end()) {
            out += "table " + name + " gone\n";
            continue;
        }
        if (it->second == was) continue;
        std::vector<std::string> gone, came;
        // gone holds the rows only before and came the rows only after. Repeated rows count by
        // multiplicity, so a row that went from twice to once appears once in gone.
        std::set_difference(was.begin(), was.end(), it->second.begin(), it->second.end(), std::back_inserter(gone));
        std::set_difference(it->second.begin(), it->second.end(), was.begin(), was.end(), std::back_inserter(came));
        out += "table " + name + " changed: " + std::to_string(was.size()) + " -> " + std::to_string(it->second.size()) +
               " rows, " + std::to_string(gone.size()) + " rows went, " + std::to_string(came.size()) + " came\n";
        rows("-", gone);
        rows("+", came);
    }
    // Tables found only after are reported by their row count alone; files get the same two passes
    // below, using their size-and-digest strings.
    for (const auto& [name, rowsNow] : after.tables) {
        if (!before.tables.count(name)) out += "table " + name + " new, " + std::to_string(rowsNow.size()) + " rows\n";
    }
    for (const auto& [name, digest] : before.files) {
        auto it = after.files.find(name);
        if (it == after.files.end()) {
            out += "file " + name + " gone (" + digest + ")\n";
        } else if (it->second != digest) {
            out += "file " + name + " changed: " + digest + " -> " + it->second + "\n";
        }
    }
    for (const auto& [name, digest] : after.files) {
        if (!before.files.count(name)) out += "file " + name + " new (" + digest + ")\n";
    }
    return out;
}

SampleInstallation::SampleInstallation()
{
    // m_dir is declared first, so it is destroyed last, after the panel, the sessions, the
    // database drop and etcd have all finished with it.
    m_dir = std::make_unique<testsupport::TempDir>("sample");
    m_ws = m_dir->Path() / "workspace";
    // UPGRADE_SOURCE_DIR is a build-time definition. The copy starts as a fresh checkout would, so
    // the script lays it out from scratch.
    CopyWorkspace(fs::path(UPGRADE_SOURCE_DIR) / "examples/workspace", m_ws);
    // Started before the layout because its endpoint and credentials go into the script's
    // environment.
    m_etcd = std::make_unique<testsupport::EtcdServer>();

    // Names of this installation's own, so installations run side by side.
    const std::string sfx = testsupport::RandomSuffix(10);
    // All three names share one suffix, so the database and its two logins belong together and
    // cannot clash with another installation's names.
    m_db = "sample_" + sfx;
    m_targetUser = "plm_" + sfx;
    m_legacyUser = "plm2024_" + sfx;
    m_targetPassword = testsupport::NewTestPassword("Tg_");
    m_legacyPassword = testsupport::NewTestPassword("Lg_");
    const testsupport::PgServer pg = testsupport::GetPgServer();
    std::map<std::string, std::string> env = {
        {"UPGRADE_ETCD_ENDPOINT", m_etcd->Endpoint()},
        {"UPGRADE_ETCD_USER", m_etcd->User()},
        {"UPGRADE_ETCD_PASSWORD", m_etcd->Password()},
        {"UPGRADE_PG_ODBC_DRIVER", pg.odbcDriver},
        {"SAMPLE_DB", m_db},
        {"SAMPLE_USER", m_targetUser},
        {"SAMPLE_PASSWORD", m_targetPassword},
        {"SAMPLE_LEGACY_USER", m_legacyUser},
        {"SAMPLE_LEGACY_PASSWORD", m_legacyPassword},
        {"SAMPLE_SERVICES_PORT", std::to_string(testsupport::FreePort())},
        {"SAMPLE_PROGRAM", UPGRADEPANEL_PATH},
    };
    // Registered before the script runs. If the script fails and the constructor throws, the
    // members already built are still destroyed, so whatever the script created is dropped.
    m_drop = std::make_unique<DropInstallation>(DropInstallation{m_db, m_targetUser, m_legacyUser});
    testsupport::RunResult r =
        testsupport::Run({"bash", std::string(UPGRADE_SOURCE_DIR) + "/scripts/sample-installation", m_ws.string()}, env);
    // A nonzero exit throws with the script's stderr; the temporary directory, etcd and m_drop
    // then unwind.
    if (r.exitCode != 0) {
        throw std::runtime_error("scripts/sample-installation failed (" + std::to_string(r.exitCode) + "): " + r.err);
    }
    // The script writes run/demo.env; both lookups throw if a name is missing.
    m_record = DemoValue(m_ws / "run/demo.env", "DEMO_2024_RECORD");
    m_services = DemoValue(m_ws / "run/demo.env", "DEMO_SERVICES");
}

SampleInstallation::~SampleInstallation()
{
    // The HTTP client goes first, then the panel, then both sessions. The implicit member
    // destruction that follows runs m_drop while the sessions are already closed, and before etcd
    // and the directory go.
    m_http.reset();
    m_panel.reset();
    m_legacy.reset();
    m_target.reset();
}

void SampleInstallation::StartPanel()
{
    // The installation's language, which the code-data step translates into;
    // psql's wrapper would warn about it into the script replies on a machine
    // without that locale.
    const std::map<std::string, std::string> env = {{"LC_ALL", ""}, {"LANG", "zh_CN.UTF-8"}, {"PERL_BADLANG", "0"}};
    // WaitServing returns the port the panel listens on, or a value of 0 or less when it does not
    // serve.
    m_panel = std::make_unique<paneltest::RunningPanel>((m_ws / "bin/upgradepanel").string(),
                                                        std::vector<std::string>{"-s", "-p", "0"}, env);
    const int port = m_panel->WaitServing();
    if (port <= 0) throw std::runtime_error("the panel does not serve: " + m_panel->proc->Stderr());
    m_http = std::make_unique<httplib::Client>("127.0.0.1", port);
    // Generous: only a hung step trips it.
    m_http->set_read_timeout(900, 0);
    // The write timeout only covers sending request bodies, which are at most the 2024 record.
    m_http->set_write_timeout(60, 0);
}

Reply SampleInstallation::Send(const Call& call)
{
    // StartPanel must have run first.
    if (!m_http) throw std::logic_error("the panel is not started");
    // Only a body that is exactly "$RECORD" is substituted; every other body is sent as written.
    const std::string body = call.body == "$RECORD" ? m_record : call.body;
    const std::string path = "/api/upgrade" + call.path;
    // The log size before the request marks where this call's records begin; LogSince reads from
    // there once the reply is in.
    const uintmax_t offset = LogSize();
    httplib::Result res = call.method == "PUT" ? m_http->Put(path, body, "application/json")
                                               : m_http->Post(path, body, "application/json");
    Reply reply;
    if (res) {
        reply.status = res->status;
        reply.body = res->body;
        reply.contentType = res->get_header_value("Content-Type");
    } else {
        // With no HTTP answer (refused or timed out), the status stays 0 and the body carries the
        // client's error text.
        reply.body = "<no answer: " + httplib::to_string(res.error()) + ">";
    }
    // Read even when there was no answer, so a crashing step's last records still reach the
    // failure message.
    reply.log = LogSince(offset);
    return reply;
}

std::pair<int, std::string> SampleInstallation::ServicesGet(const std::string& path)
{
    // A new client per call, aimed at the DEMO_SERVICES address; the auth header is sent as the
    // README's calls send it.
    httplib::Client client(m_services);
    client.set_read_timeout(60, 0);
    httplib::Result res = client.Get(path, httplib::Headers{{"X-VORN-ServerAuth", "demo"}});
    // Status 0 means no answer, as in Reply.
    if (!res) return {0, "<no answer: " + httplib::to_string(res.error()) + ">"};
    return {res->status, res->body};
}

uintmax_t SampleInstallation::LogSize() const
{
    std::error_code ec;
    // The error_code overload makes a missing log count as size 0, so the first records are then
    // read from the start.
    const uintmax_t size = fs::file_size(m_ws / "log/kel.log", ec);
    return ec ? 0 : size;
}

std::vector<LogRecord> SampleInstallation::LogSince(uintmax_t offset) const
{
    // Binary mode keeps the seek offset in the same bytes that file_size counted.
    std::ifstream in(m_ws / "log/kel.log", std::ios::binary);
    if (!in) return {};
    in.seekg(static_cast<std::streamoff>(offset));
    std::ostringstream ss;
    ss << in.rdbuf();
    // Each record starts with its time stamp and key: "2024-05-06 16:20:00.123 [infomsg] [20000] ...";
    // a text may go on over more lines.
    static const std::regex head(R"(^\d{4}-\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} \[([^\]]*)\] (.*)$)");
    // A header line opens a record. For example, "... [infomsg] [20000] moved" gives key "infomsg"
    // and text "[20000] moved". Any other line is appended to the previous record after a "\n".
    // Lines before the first header are dropped.
    std::vector<LogRecord> records;
    std::istringstream lines(ss.str());
    for (std::string line; std::getline(lines, line);) {
        std::smatch m;
        if (std::regex_match(line, m, head)) {
            records.push_back({m[1].str(), m[2].str()});
        } else if (!records.empty()) {
            records.back().text += "\n" + line;
        }
    }
    return records;
}

testsupport::OdbcSession& SampleInstallation::Legacy()
{
    // Opened on first use and kept open until the destructor, so every call shares one session.
    if (!m_legacy) {
        m_legacy = std::make_unique<testsupport::OdbcSession>(
            testsupport::PgDatabase::ConnectionString(m_db, m_legacyUser, m_legacyPassword));
    }
    return *m_legacy;
}

testsupport::OdbcSession& SampleInstallation::Target()
{
    if (!m_target) {
        m_target = std::make_unique<testsupport::OdbcSession>(
            testsupport::PgDatabase::ConnectionString(m_db, m_targetUser, m_targetPassword));
    }
    return *m_target;
}

// For example, rows (1,"a") and (2,NULL) give "1|a\n2|NULL", and no rows give "".
std::string SampleInstallation::Text(const std::string& sql)
{
    std::string out;
    for (const auto& row : Target().Query(sql)) {
        if (!out.empty()) out += "\n";
        for (size_t i = 0; i < row.size(); ++i) {
            if (i) out += "|";
            out += row[i] ? *row[i] : "NULL";
        }
    }
    return out;
}

Snapshot SampleInstallation::Take()
{
    Snapshot s;
    // Only the tables of the target login's current schema take part.
    const auto tables = Target().Query(
        "SELECT tablename FROM pg_tables WHERE schemaname = current_schema() ORDER BY 1");
    for (const auto& row : tables) {
        const std::string name = row.at(0).value_or("");
        std::vector<std::string>& rows = s.tables[name];
        try {
            // Each row is rendered with t::text. An unreadable table gets one marker row instead
            // of failing the whole snapshot, so Diff still reports it.
            for (const auto& r : Target().Query("SELECT t::text FROM \"" + name + "\" t")) rows.push_back(r.at(0).value_or("NULL"));
        } catch (const std::exception& e) {
            rows.push_back(std::string("<unreadable: ") + e.what() + ">");
        }
        // Sorting makes the comparison independent of the order rows come back in, and gives Diff
        // the order it needs.
        std::sort(rows.begin(), rows.end());
    }
    const fs::path store = m_ws / "run/platform_services";
    // Until the runtime check has started the services, the store may not exist, and then files
    // stays empty.
    if (fs::is_directory(store)) {
        for (const auto& e : fs::recursive_directory_iterator(store)) {
            if (!e.is_regular_file()) continue;
            const std::string content = testsupport::ReadFile(e.path());
            // The key is the '/'-separated path relative to the store. The value is the byte
            // count, " bytes ", and the 16-digit digest.
            s.files[fs::relative(e.path(), store).generic_string()] =
                std::to_string(content.size()) + " bytes " + Fnv1a(content);
        }
    }
    return s;
}

}  // namespace e2e
