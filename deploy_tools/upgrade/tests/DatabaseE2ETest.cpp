// The built upgradepanel against a private etcd and the test PostgreSQL, driven
// over HTTP: the 2024 database record, the connection test, the runtime check,
// the post-upgrade scripts, and the uploads with their checks.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/tests/Installation.h"
#include "deploy_tools/pkg/upgrade/tests/ZipMaker.h"
#include "deploy_tools/upgrade/tests/PanelProcess.h"
#include "pkg/crypto/Base64.h"
#include "pkg/crypto/Rsa.h"
#include "pkg/log/Logger.h"

#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <functional>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A running panel over a workspace with the installation of the test database.
struct Panel {
    // A private etcd for this panel. The constructor points the workspace at it before any other
    // step, and the tests read the program's stored records back from it with Get.
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    // The entries PutRuntimeEntries wrote, key to value. The runtime-check test compares each
    // SyncRuntimeParameter journal call against this map and takes its expected key order from the
    // map's sorted iteration.
    std::map<std::string, std::string> runtime;
    // Path of a JSON-lines file handed to the program as HOSTCORE_JOURNAL. Journal() reads it back
    // as one call record per line.
    std::string journal;
    std::unique_ptr<paneltest::RunningPanel> panel;
    std::unique_ptr<httplib::Client> cli;

    // prepare: changes to the workspace before the program starts; env: more of its environment.
    explicit Panel(testsupport::PgDatabase* pg, const std::function<void(Panel&)>& prepare = {},
                   std::map<std::string, std::string> env = {})
    {
        // Comes first, so that every later Put and PutRuntimeEntries writes into the same store
        // the program will read.
        ws.UseEtcd(etcd);
        paneltest::WriteServerType(ws);
        paneltest::CopyDbScripts(ws);
        fs::create_directories(ws / "install/upgrade/upload_file");
        // With pg null no business-database record is written. The uploads test uses this because
        // it needs no database.
        if (pg) paneltest::PutBusinessDb(etcd, *pg);
        runtime = paneltest::PutRuntimeEntries(etcd, ws, pg);
        // The version every path under supported_version/V3.0 depends on, Sql() among them.
        etcd.Put("/vorn/plm/upgrade/version", "V3.0");
        journal = (ws / "hostcore-journal.jsonl").string();
        // Runs after the defaults are in place and before the program starts. A prepare step can
        // therefore overwrite them, as the language test does with db_type.json and the business
        // record, and the program sees the result.
        if (prepare) prepare(*this);
        std::string program = paneltest::InstallProgram(ws.Root());
        // Set after the caller's env is copied, so this entry always points at this panel's
        // journal.
        env["HOSTCORE_JOURNAL"] = journal;
        // "-s" is the flag that keeps the program from starting the browser-opening thread.
        panel = std::make_unique<paneltest::RunningPanel>(program, std::vector<std::string>{"-s"}, env);
        int port = panel->WaitServing();
        // EXPECT rather than ASSERT because this runs inside a constructor. On failure the
        // program's output is printed and construction still goes on.
        EXPECT_GT(port, 0) << panel->proc->Stdout() << panel->proc->Stderr();
        cli = std::make_unique<httplib::Client>("127.0.0.1", port);
        // The script-running requests answer only when their scripts finish, hence the long read
        // timeout.
        cli->set_read_timeout(120, 0);
    }
    // Folder of the PostgreSQL scripts for V3.0. The failing-script step writes its own scripts
    // here.
    fs::path Sql() const { return ws / "install/upgrade/supported_version/V3.0/sql/postgres"; }
};

// Parses without exceptions, since the third argument makes parse return a discarded value instead
// of throwing. A body that is not an object with an "error" member yields a marker holding the
// whole body, so a failed expectation shows what came back.
std::string ErrorOf(const std::string& body)
{
    json j = json::parse(body, nullptr, false);
    return j.is_object() && j.contains("error") ? j["error"].get<std::string>() : "<no error member: " + body + ">";
}

// Every line must be one JSON document, or parse throws. ordered_json keeps each record's member
// order as written.
std::vector<ordered_json> Journal(const std::string& path)
{
    std::vector<ordered_json> calls;
    std::istringstream in(ReadFile(path));
    for (std::string line; std::getline(in, line);) calls.push_back(ordered_json::parse(line));
    return calls;
}

// ordered_json keeps insertion order, so dump() sends the members in this order. The port goes out
// as a number, not a string.
ordered_json Record(const std::string& host, int port, const std::string& db, const std::string& user,
                    const std::string& password)
{
    ordered_json r;
    r["db_type"] = "postgres";
    r["odbc"] = testsupport::GetPgServer().odbcDriver;
    r["host"] = host;
    r["port"] = port;
    r["db_name"] = db;
    r["user"] = user;
    r["password"] = password;
    return r;
}

}  // namespace

TEST(PanelDatabase, RecordConnectRuntimeCheckAndPostScripts)
{
    testsupport::PgDatabase pg;
    Panel p(&pg);
    httplib::Client& cli = *p.cli;

    // Before any record: the installed business database's values.
    auto before = cli.Get("/api/upgrade/database");
    ASSERT_TRUE(before);
    EXPECT_EQ(before->status, 200);
    // Before any record, the values come from the installed business database: user and password
    // are empty and there is no db_name member.
    EXPECT_EQ(before->body, "{\"db_type\":\"postgres\",\"odbc\":\"" + testsupport::GetPgServer().odbcDriver + "\",\"host\":\"" +
                                pg.Host() + "\",\"port\":" + std::to_string(pg.Port()) + ",\"user\":\"\",\"password\":\"\"}");

    // Recording the 2024 database runs the preparation script as the administrator.
    ordered_json record = Record(pg.Host(), pg.Port(), pg.Name(), pg.LegacyUser(), pg.LegacyPassword());
    auto put = cli.Put("/api/upgrade/database", record.dump(), "application/json");
    ASSERT_TRUE(put);
    EXPECT_EQ(put->status, 200) << put->body;
    // The script output comes back as text under this exact content type, not as JSON.
    EXPECT_EQ(put->get_header_value("Content-Type"), "plain/txt");
    // The body is the output of the database client running the preparation script, so its
    // statement tags appear verbatim.
    EXPECT_NE(put->body.find("INSERT 0 1"), std::string::npos) << put->body;
    EXPECT_NE(put->body.find("unrelated"), std::string::npos) << put->body;
    // The preparation table holds one row naming the legacy database, the legacy user and the
    // target user, joined here with "|" into one comparable string.
    EXPECT_EQ(pg.Admin().Scalar("SELECT from_db || '|' || from_user || '|' || to_user FROM u_upgrade_prepare"),
              pg.Name() + "|" + pg.LegacyUser() + "|" + pg.TargetUser());
    json stored = json::parse(p.etcd.Get("/vorn/plm/upgrade/database"));
    EXPECT_EQ(stored["password_encrypted_flag"], true);
    // The flag is set and the stored password differs from the one sent, so the plain password is
    // not what lands in etcd.
    EXPECT_NE(stored["password"], pg.LegacyPassword());
    EXPECT_EQ(stored["user"], pg.LegacyUser());
    auto got = cli.Get("/api/upgrade/database");
    ASSERT_TRUE(got);
    // GET hands back the stored form of the password, the same text as in etcd.
    EXPECT_EQ(json::parse(got->body)["password"], stored["password"]);
    EXPECT_EQ(json::parse(got->body)["db_name"], pg.Name());

    // A password sent in the stored form is kept as sent.
    ordered_json storedForm = record;
    // Sending that stored form with the flag set must leave it unchanged, not encrypt it a second
    // time.
    storedForm["password"] = stored["password"];
    storedForm["password_encrypted_flag"] = true;
    auto again = cli.Put("/api/upgrade/database", storedForm.dump(), "application/json");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
    EXPECT_EQ(json::parse(p.etcd.Get("/vorn/plm/upgrade/database"))["password"], stored["password"]);

    // A name that could change a statement is refused and nothing is stored.
    ordered_json bad = record;
    // A user name carrying ";" and a statement is answered 400 with the exact message below. The
    // stored user stays the legacy one.
    bad["user"] = pg.LegacyUser() + "; DROP DATABASE " + pg.Name();
    auto refused = cli.Put("/api/upgrade/database", bad.dump(), "application/json");
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->status, 400);
    EXPECT_EQ(ErrorOf(refused->body), "the user [" + bad["user"].get<std::string>() +
                                          "] may not hold quotes, \"]\", \";\", control characters, \"--\" or \"/*\"");
    EXPECT_EQ(json::parse(p.etcd.Get("/vorn/plm/upgrade/database"))["user"], pg.LegacyUser());

    // A record of an empty or unknown database type is refused before anything
    // is stored: the stored user and password stay.
    const json storedBefore = json::parse(p.etcd.Get("/vorn/plm/upgrade/database"));
    // Covers an empty type, an unknown one, a case variant and a path-like one. Each gets 400, and
    // the whole stored record is compared with its earlier copy.
    for (const char* type : {"", "mysql", "POSTGRES", "../../x"}) {
        SCOPED_TRACE(std::string("type ") + type);
        ordered_json r = record;
        r["db_type"] = type;
        r["user"] = "someone";
        r["password"] = "other";
        auto put = cli.Put("/api/upgrade/database", r.dump(), "application/json");
        ASSERT_TRUE(put);
        EXPECT_EQ(put->status, 400);
        EXPECT_EQ(ErrorOf(put->body), std::string("dbtype [") + type + "] creator not implemented");
        EXPECT_EQ(json::parse(p.etcd.Get("/vorn/plm/upgrade/database")), storedBefore);
    }

    // Every other record that decodes is stored: names as databases take them,
    // and a type whose scripts the version does not have.
    struct Stored {
        const char* type;
        const char* name;
        const char* user;
        int status;
    } storedCases[] = {
        {"postgres", "PLM-2024", "DOMAIN\\plm.2024", 200},
        {"sqlserver", "2024plm", "sa#1", 200},  // no template for the type: nothing to run
    };
    // Names with a dash, a backslash, a dot, a leading digit or "#" are stored exactly as sent.
    // The sqlserver case also answers 200 although no script template exists for it.
    for (const Stored& c : storedCases) {
        SCOPED_TRACE(c.type);
        ordered_json r = record;
        r["db_type"] = c.type;
        r["db_name"] = c.name;
        r["user"] = c.user;
        auto put = cli.Put("/api/upgrade/database", r.dump(), "application/json");
        ASSERT_TRUE(put);
        EXPECT_EQ(put->status, c.status) << put->body;
        json kept = json::parse(p.etcd.Get("/vorn/plm/upgrade/database"));
        EXPECT_EQ(kept["db_type"], c.type);
        EXPECT_EQ(kept["db_name"], c.name);
        EXPECT_EQ(kept["user"], c.user);
    }
    // Puts the real legacy record back, so the later steps run with a user and password the
    // database accepts.
    ASSERT_EQ(cli.Put("/api/upgrade/database", record.dump(), "application/json")->status, 200);

    // The connection test.
    auto ok = cli.Post("/api/upgrade/database/func/connect", record.dump(), "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    // A successful connection test answers an empty JSON object.
    EXPECT_EQ(ok->body, "{}");
    // A random wrong password, so that later searches of the response and of the program's output
    // cannot match by chance.
    const std::string wrong = "Wr0ng_" + testsupport::RandomSuffix(10);
    ordered_json wrongRecord = Record(pg.Host(), pg.Port(), pg.Name(), pg.LegacyUser(), wrong);
    auto denied = cli.Post("/api/upgrade/database/func/connect", wrongRecord.dump(), "application/json");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 500);
    EXPECT_NE(ErrorOf(denied->body).find("password authentication failed"), std::string::npos) << denied->body;
    // The rejected password is not echoed in the error body.
    EXPECT_EQ(denied->body.find(wrong), std::string::npos);

    // The runtime check: the engine sequence, then the initialisation scripts.
    auto rt = cli.Post("/api/upgrade/func/check_rt", "", "application/json");
    ASSERT_TRUE(rt);
    EXPECT_EQ(rt->status, 200) << rt->body;
    EXPECT_EQ(rt->get_header_value("Content-Type"), "plain/txt");
    // Four output lines, one per statement of the initialisation scripts, in script order.
    EXPECT_EQ(rt->body, "CREATE TABLE\nCREATE TABLE\nCREATE TABLE\nINSERT 0 1\n");
    // Each created table is owned by the target user, which shows the scripts ran as that user and
    // not as the administrator.
    for (const char* t : {"u_class_mapping", "u_vault", "u_upgrade_info"}) {
        EXPECT_EQ(pg.Admin().Scalar(std::string("SELECT tableowner FROM pg_tables WHERE tablename = '") + t + "'"),
                  pg.TargetUser())
            << t;
    }
    // The journal must open with ServerEnginePreInitialize and close with ServerEngineInitialize.
    // The SyncSD and SyncRuntimeParameter calls in between are collected below.
    std::vector<ordered_json> calls = Journal(p.journal);
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls.front()["call"], "ServerEnginePreInitialize");
    ordered_json pre = ordered_json::parse(calls.front()["json"].get<std::string>());
    EXPECT_EQ(pre["Kind"], "upgrade");
    // RootPath is compared with the canonical form of the workspace root.
    EXPECT_EQ(pre["RootPath"], fs::canonical(p.ws.Root()).string());
    EXPECT_EQ(pre["DatabaseDriver"], testsupport::GetPgServer().odbcDriver);
    EXPECT_EQ(pre["SDType"], "etcd");
    std::vector<std::string> sd, rtKeys, expectedRt;
    for (const auto& c : calls) {
        if (c["call"] == "SyncSD") sd.push_back(c["key"]);
        if (c["call"] == "SyncRuntimeParameter") {
            rtKeys.push_back(c["key"]);
            // Each synced runtime value equals the one put into etcd, and every call carries flag
            // 0.
            EXPECT_EQ(c["value"], p.runtime.at(c["key"]));
            EXPECT_EQ(c["flag"], 0);
        }
    }
    // Only keys under /vorn/plm/runtime/ are expected as runtime parameters. Other entries
    // PutRuntimeEntries wrote are not.
    for (const auto& [k, v] : p.runtime) {
        if (k.rfind("/vorn/plm/runtime/", 0) == 0) expectedRt.push_back(k);
    }
    EXPECT_EQ(sd, (std::vector<std::string>{"/vorn/plm/services/config/10.0.0.1", "/vorn/plm/services/vault/10.0.0.2"}));
    EXPECT_EQ(rtKeys, expectedRt);  // std::map: key order
    EXPECT_EQ(calls.back()["call"], "ServerEngineInitialize");
    EXPECT_EQ(calls.back()["code"], 200);
    ordered_json init = ordered_json::parse(calls.back()["json"].get<std::string>());
    EXPECT_EQ(init["DBKind"], "business_db");
    EXPECT_EQ(init["Port"], 9596);
    // The server token is base64 of a JSON object. Its "signature" is decrypted with the test key
    // pair, and the plain text must equal the literal below.
    auto tokenJson = crypto::DeCodeBase64(init["ServerToken"]["X-VORN-ServerAuth"].get<std::string>());
    ASSERT_FALSE(tokenJson.err);
    auto nop = logging::NewNopLogger();
    auto cipher = crypto::NewRSACipher(paneltest::TestPrivateKeyPem(), paneltest::TestPublicKeyPem(), *nop);
    ASSERT_FALSE(cipher.err);
    auto signedText = cipher.value->DeCodeWithBase64(json::parse(tokenJson.value)["signature"].get<std::string>());
    ASSERT_FALSE(signedText.err) << signedText.err.Text();
    EXPECT_EQ(signedText.value, "upgrade_9007199254740991");

    // A refused statement does not stop the scripts; a script the client cannot
    // read does, and answers 500 with the output of the scripts before it.
    WriteFile(p.Sql() / "00_marker.sql", "SELECT 'before the failing script' AS marker;\n");
    // Replaces the script list: a marker script, one with a statement the database refuses, a
    // missing file, and one listed after it.
    WriteFile(p.Sql() / "initializedb.json",
              R"({"sqlfiles": ["00_marker.sql", "03_fails.sql", "no_such.sql", "04_after.sql"]})");
    auto failing = cli.Post("/api/upgrade/func/check_rt", "", "application/json");
    ASSERT_TRUE(failing);
    EXPECT_EQ(failing->status, 500);
    EXPECT_EQ(failing->get_header_value("Content-Type"), "plain/txt");
    // The marker shows up in the client's result format, with the value line followed by "(1
    // row)".
    size_t marker = failing->body.find(" before the failing script\n(1 row)\n");
    size_t refusedLine = failing->body.find("u_no_such_table");
    size_t failure = failing->body.find("no_such.sql: No such file or directory");
    EXPECT_NE(marker, std::string::npos) << failing->body;
    EXPECT_NE(refusedLine, std::string::npos) << failing->body;
    EXPECT_LT(marker, refusedLine);
    // The missing-file message is the last text in the body, so no output follows the script that
    // could not be read.
    EXPECT_EQ(failure + std::string("no_such.sql: No such file or directory").size(), failing->body.size()) << failing->body;
    // A row named 'after the failure' is present and u_never_created is absent. Both are checked
    // against the database.
    EXPECT_EQ(pg.Target().Scalar("SELECT count(*) FROM u_upgrade_info WHERE name = 'after the failure'"), "1");
    EXPECT_FALSE(pg.Admin().Scalar("SELECT 1 FROM pg_tables WHERE tablename = 'u_never_created'").has_value());
    bool warned = false;
    std::istringstream records(p.panel->proc->Stdout());
    for (std::string line; std::getline(records, line);) {
        // The program's stdout carries JSON log records. Lines that do not parse are skipped, and
        // exactly one warn record for 03_fails.sql with one error line is expected.
        json r = json::parse(line, nullptr, false);
        if (r.is_object() && r.value("msg", "") == "the SQL script printed error lines" &&
            r["script"] == (p.Sql() / "03_fails.sql").string()) {
            EXPECT_EQ(r["level"], "warn");
            EXPECT_EQ(r["error_lines"], 1);
            warned = true;
        }
    }
    EXPECT_TRUE(warned) << p.panel->proc->Stdout();

    // The post-upgrade scripts per kind: the configuration database comes first
    // and has no upgradedb.json for its type, so it is skipped and the business
    // database's scripts still run.
    ordered_json configDb = json::parse(p.etcd.Get("/vorn/plm/installed/platform/business_db"));
    // A copy of the business record, relabelled config_db and stored under its own key, gives the
    // post-upgrade step a second kind to process first.
    configDb["db_kind"] = "config_db";
    p.etcd.Put("/vorn/plm/installed/platform/config_db", configDb.dump());
    auto post = cli.Post("/api/upgrade/func/upgrade_post_script", "", "application/json");
    ASSERT_TRUE(post);
    EXPECT_EQ(post->status, 200) << post->body;
    EXPECT_EQ(post->body, "{}");
    EXPECT_EQ(pg.Target().Scalar("SELECT step FROM u_post_upgrade"), "post upgrade ran");
    std::string logged = p.panel->proc->Stdout();
    // The log names the upgradedb.json the step looked for and did not find under the config_db
    // folder.
    EXPECT_NE(logged.find("2024/sql/config_db/postgres/upgradedb.json"), std::string::npos) << logged;

    // Stopped first, so the output read below is complete.
    p.panel->proc->Stop();
    // None of the administrator, legacy, target or wrong passwords may appear on either output
    // stream.
    for (const std::string& secret : {pg.AdminPassword(), pg.LegacyPassword(), pg.TargetPassword(), wrong}) {
        EXPECT_EQ(p.panel->proc->Stdout().find(secret), std::string::npos);
        EXPECT_EQ(p.panel->proc->Stderr().find(secret), std::string::npos);
    }
}

TEST(PanelDatabase, RuntimeCheckLanguageAndAConnectionWithoutPort)
{
    testsupport::PgDatabase pg;
    const std::string fakes = paneltest::FixturePath("fakeclients").string();
    // The business database is recorded as a DM database, whose client (a fake
    // here) prints GBK text: how its output comes back shows the run's language.
    auto prepare = [&](Panel& p) {
        // Points the dm client tool at the fake disql, which writes to the log file named by
        // FAKE_CLIENT_LOG.
        fs::path types = p.ws / "install/setup_info/db_type.json";
        json t = json::parse(ReadFile(types));
        t["db_types"]["dm"]["tool"] = fakes + "/disql";
        WriteFile(types, t.dump());
        // Turns the business database into a dm one, so the runtime check picks the dm scripts
        // written below.
        json business = json::parse(p.etcd.Get("/vorn/plm/installed/platform/business_db"));
        business["db_type"] = "dm";
        p.etcd.Put("/vorn/plm/installed/platform/business_db", business.dump());
        fs::path sql = p.ws / "install/upgrade/supported_version/V3.0/sql/dm";
        WriteFile(sql / "initializedb.json", R"({"sqlfiles": ["01_dm.sql"]})");
        WriteFile(sql / "01_dm.sql", "SELECT 1;\n");
    };
    testsupport::TempDir clientLog{"fakeclient"};
    // PGPORT: the port the PostgreSQL driver takes when a connection names none.
    Panel p(&pg, prepare, {{"PGPORT", std::to_string(pg.Port())}, {"FAKE_CLIENT_LOG", (clientLog.Path() / "log").string()}});
    httplib::Client& cli = *p.cli;

    // gbk is the raw byte form the fake client prints. fromGbk and fromBig5 are the two UTF-8
    // texts the responses are compared against.
    const std::string gbk = "\xD6\xD0\xCE\xC4", fromGbk = "\xE4\xB8\xAD\xE6\x96\x87", fromBig5 = "\xE7\xAC\xA2\xE6\x81\x85";
    struct Case {
        const char* header;  // nullptr: no header
        std::string text;
    } cases[] = {{nullptr, fromGbk}, {"en-us", gbk}, {"zh-tw", fromBig5}, {"ZH-CN", fromGbk}};
    // With no header, the result matches "ZH-CN", so the header value is not case sensitive.
    // "en-us" returns the raw bytes unchanged and "zh-tw" gives the other text. The client's
    // stderr line follows in each case.
    for (const Case& c : cases) {
        httplib::Headers headers;
        if (c.header) headers.emplace("X-VORN-Lang", c.header);
        auto rt = cli.Post("/api/upgrade/func/check_rt", headers, "", "application/json");
        ASSERT_TRUE(rt);
        EXPECT_EQ(rt->status, 200) << rt->body;
        EXPECT_EQ(rt->body, "out " + c.text + "\nerr line\n") << (c.header ? c.header : "no header");
    }

    // A connection test without a port: the port counts as 0, the connection
    // string names none, and the driver takes its default (PGPORT here).
    ordered_json record = Record(pg.Host(), pg.Port(), pg.Name(), pg.LegacyUser(), pg.LegacyPassword());
    // The record is sent without a port member at all.
    record.erase("port");
    auto ok = cli.Post("/api/upgrade/database/func/connect", record.dump(), "application/json");
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->status, 200) << ok->body;
    EXPECT_EQ(ok->body, "{}");
    // With no port, a wrong password still reaches the server and is refused by it, which shows
    // the default port was used.
    record["password"] = "Wr0ng_" + testsupport::RandomSuffix(10);
    auto denied = cli.Post("/api/upgrade/database/func/connect", record.dump(), "application/json");
    ASSERT_TRUE(denied);
    EXPECT_EQ(denied->status, 500);
    EXPECT_NE(ErrorOf(denied->body).find("password authentication failed"), std::string::npos) << denied->body;
}

TEST(PanelUploads, UnpackDecodedNamesRefuseEscapesAndCheck)
{
    // No business database is set up. None of the upload or check calls here needs one.
    Panel p(nullptr);
    httplib::Client& cli = *p.cli;
    fs::path client = p.ws / "install/upgrade/supported_version/V3.0/client";
    // Turns on the multi-language check. It reads Lang from config/lang.json and expects
    // meta/<Lang> to exist in the unpacked tree.
    WriteFile(p.ws / "install/upgrade/supported_version/V3.0/global.json",
              R"({"support_multilang_config": true, "client_lang_path": "config/lang.json", "meta_path": "meta/$lang$"})");
    // The archive is built inside the workspace, read whole into the form, then deleted before
    // posting. It therefore never appears in the tree listings compared below.
    auto upload = [&](const char* kind, const std::vector<paneltest::ZipEntry>& entries, const std::string& name) {
        fs::path zip = p.ws / "made.zip";
        paneltest::MakeZip(zip, entries);
        httplib::MultipartFormDataItems items = {{"file_data", ReadFile(zip), name, "application/zip"}};
        fs::remove(zip);
        return cli.Post((std::string("/api/upgrade/func/upload_") + kind).c_str(), items);
    };
    auto check = [&](const char* kind) {
        auto r = cli.Post((std::string("/api/upgrade/func/check_") + kind).c_str(), "", "application/json");
        EXPECT_TRUE(r);
        // A missing response yields (0, empty) after the failed expectation, so callers can still
        // compare.
        return r ? std::make_pair(r->status, r->body) : std::make_pair(0, std::string());
    };

    // Before any upload each check reports its finding.
    struct Finding {
        const char* kind;
        const char* text;
    } notUploaded[] = {{"client_config", "client config not uploaded."},
                       {"server_config", "server config not uploaded."},
                       {"workflow_template", "workflow template not uploaded."}};
    // Each check answers 200 even when it has a finding, and the finding comes in the "error"
    // member.
    for (const auto& f : notUploaded) {
        auto [status, body] = check(f.kind);
        EXPECT_EQ(status, 200) << f.kind;
        EXPECT_EQ(ErrorOf(body), f.text);
    }

    // A GB18030 name without the UTF-8 flag lands with its decoded name; the
    // archive is kept under the last component of the name the client gave.
    const std::string gbName = "\xD6\xD0\xCE\xC4.xml", utf8Name = "\xE4\xB8\xAD\xE6\x96\x87.xml";
    // Per the comment above, 0x800 marks a UTF-8 name. The GB18030 entry has 0, and the last
    // values are Unix modes for a folder and a plain file.
    auto up = upload("client_config",
                     {{"config/lang.json", R"({"Lang": "zh-cn"})", 0x800},
                      {"meta/zh-cn/", "", 0, 040755},
                      {"meta/zh-cn/" + gbName, "<class/>", 0, 0100644},
                      {"old.txt", "first upload only", 0x800}},
                     "C:\\Users\\admin\\client.zip");
    ASSERT_TRUE(up);
    EXPECT_EQ(up->status, 200) << up->body;
    EXPECT_EQ(up->body, "{}");
    EXPECT_EQ(ReadFile(client / "client_config/meta/zh-cn" / utf8Name), "<class/>");
    EXPECT_TRUE(fs::exists(p.ws / "install/upgrade/upload_file/client.zip"));
    EXPECT_EQ(check("client_config"), std::make_pair(200, std::string("{}")));

    // A new upload replaces the tree; the language now names a missing folder.
    up = upload("client_config", {{"config/lang.json", R"({"Lang": "en-us"})", 0x800}}, "client.zip");
    EXPECT_EQ(up->status, 200);
    EXPECT_FALSE(fs::exists(client / "client_config/old.txt"));
    auto [status, body] = check("client_config");
    EXPECT_EQ(status, 200);
    EXPECT_EQ(ErrorOf(body), "The uploaded client config is incorrect.");

    // A language that climbs out of the uploaded tree (here to the version folder,
    // which exists) names no folder of it.
    for (const char* lang : {"../../..", "zh-cn/../../../..", "a\\b"}) {
        json langFile = {{"Lang", lang}};
        up = upload("client_config", {{"config/lang.json", langFile.dump(), 0x800}, {"meta/zh-cn/", "", 0, 040755}},
                    "client.zip");
        EXPECT_EQ(up->status, 200);
        auto [climbStatus, climbBody] = check("client_config");
        EXPECT_EQ(climbStatus, 200) << lang;
        EXPECT_EQ(ErrorOf(climbBody), "The uploaded client config is incorrect.") << lang;
    }

    // Entries that would leave the target folder: refused, nothing written outside.
    std::vector<std::string> before = paneltest::ListTree(p.ws.Root());
    for (const char* evil : {"../x.txt", "/abs.txt", "ok/../../../y.txt"}) {
        auto r = upload("server_config", {{"fine.txt", "fine", 0x800}, {evil, "evil", 0x800}}, "server.zip");
        ASSERT_TRUE(r);
        // Each refusal answers 500 and names the offending entry in its error.
        EXPECT_EQ(r->status, 500) << evil;
        EXPECT_NE(ErrorOf(r->body).find(evil), std::string::npos) << r->body;
    }
    std::vector<std::string> after = paneltest::ListTree(p.ws.Root());
    // The saved archive and the server_config folder are the only paths allowed to have appeared.
    std::erase(after, "install/upgrade/upload_file/server.zip");
    std::erase(after, "install/upgrade/supported_version/V3.0/client/server_config");
    EXPECT_EQ(after, before);
    // The absolute entry was not written at the filesystem root.
    EXPECT_FALSE(fs::exists("/abs.txt"));

    // A well-formed server archive still passes both upload and check afterwards.
    up = upload("server_config", {{"server.xml", "<server/>", 0x800}}, "server.zip");
    EXPECT_EQ(up->status, 200);
    EXPECT_EQ(check("server_config"), std::make_pair(200, std::string("{}")));

    // A workflow-template archive without workflow/WfTemplate passes the upload, not the check.
    up = upload("workflow_template", {{"workflow/other/a.xml", "<a/>", 0x800}}, "wf.zip");
    EXPECT_EQ(up->status, 200);
    auto [wfStatus, wfBody] = check("workflow_template");
    EXPECT_EQ(wfStatus, 200);
    EXPECT_EQ(ErrorOf(wfBody), "The uploaded workflow template is incorrect.");
    // The same upload with workflow/WfTemplate present makes the check pass.
    up = upload("workflow_template", {{"workflow/WfTemplate/t.xml", "<t/>", 0x800}}, "wf.zip");
    EXPECT_EQ(check("workflow_template"), std::make_pair(200, std::string("{}")));

    // Malformed requests.
    auto noFile = cli.Post("/api/upgrade/func/upload_client_config", httplib::MultipartFormDataItems{{"other", "x", "x.zip", ""}});
    // A form without a file_data field is refused with 400.
    ASSERT_TRUE(noFile);
    EXPECT_EQ(noFile->status, 400);
    // A name whose last component is ".." is refused with 400 before anything is saved.
    auto dots = upload("client_config", {{"a.txt", "a", 0x800}}, "dir/..");
    EXPECT_EQ(dots->status, 400);
    auto notZip = cli.Post("/api/upgrade/func/upload_server_config",
                           httplib::MultipartFormDataItems{{"file_data", "plain text", "server.zip", "application/zip"}});
    EXPECT_EQ(notZip->status, 500);
    // With the save folder gone, storing the upload fails and answers 500.
    fs::remove_all(p.ws / "install/upgrade/upload_file");
    auto noFolder = upload("server_config", {{"server.xml", "<server/>", 0x800}}, "server.zip");
    EXPECT_EQ(noFolder->status, 500);
}

TEST(PanelDatabase, TheEngineIsUninitialisedWhenTheProgramEnds)
{
    // No etcd and no Panel: the program only has to start, fail to serve and shut down.
    paneltest::Workspace ws;
    std::string journal = (ws / "hostcore-journal.jsonl").string();
    std::string program = paneltest::InstallProgram(ws.Root());
    // Serving fails at once on a port that is taken, which leads to the way out.
    httplib::Server holder;
    // The holder keeps this port bound, so the program cannot serve on it.
    int port = holder.bind_to_any_port("0.0.0.0");
    ASSERT_GT(port, 0);
    paneltest::RunningPanel panel(program, {"-s", "-p", std::to_string(port)}, {{"HOSTCORE_JOURNAL", journal}});
    // The taken port is a failure of the program; the way out is taken all the same.
    EXPECT_EQ(panel.proc->Wait(30000), 1) << panel.proc->Stdout();
    std::vector<ordered_json> calls = Journal(journal);
    // Exactly one engine call is journalled: no runtime check ran, yet the uninitialisation still
    // happens and reports 200.
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0]["call"], "ServerEngineUninitialize");
    EXPECT_EQ(calls[0]["code"], 200);
}
