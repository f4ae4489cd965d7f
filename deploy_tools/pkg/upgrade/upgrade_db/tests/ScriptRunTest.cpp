// The version's database scripts run through psql on the test PostgreSQL.
#include "deploy_tools/pkg/upgrade/tests/Installation.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/db/ExecutePathFiles.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"

#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <functional>

namespace fs = std::filesystem;
using errorhandler::Error;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// Members are built in declaration order before the constructor body runs, so the etcd server, the
// workspace and the PostgreSQL database all exist when the body wires them together.
struct Installation {
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    testsupport::PgDatabase pg;
    Installation()
    {
        // Each test gets the same installation: the workspace uses this etcd, server_type.json is
        // written, the version's database scripts are copied in, and the business database record
        // for the test database is stored in etcd.
        ws.UseEtcd(etcd);
        paneltest::WriteServerType(ws);
        paneltest::CopyDbScripts(ws);
        paneltest::PutBusinessDb(etcd, pg);
    }
    // The folder of the V3.0 postgres scripts, which holds initializedb.json and the generated
    // initializeupgraedb.sql; tests read and rewrite files here.
    fs::path Sql() const { return ws / "install/upgrade/supported_version/V3.0/sql/postgres"; }
};

}  // namespace

TEST(ScriptRuns, PreparationScriptRunsAsTheAdministratorWithOnlyItsPlaceholdersReplaced)
{
    Installation in;
    auto out = upgrade_db::InitializeUpgradeDb("V3.0", "postgres", in.pg.Name(),
                                               in.pg.LegacyUser(), "zh-cn");
    // The returned value is the clients' output, so on failure it is printed to show psql's
    // complaint.
    ASSERT_FALSE(out.err) << out.value;
    // "INSERT 0 1" is psql's reply to one inserted row, so its presence shows the template's
    // insert statement ran.
    EXPECT_NE(out.value.find("INSERT 0 1"), std::string::npos) << out.value;

    // Its effect, made as the administrator in the new database.
    EXPECT_EQ(in.pg.Admin().Scalar("SELECT from_db || '|' || from_user || '|' || to_user || '|' || note FROM u_upgrade_prepare"),
              in.pg.Name() + "|" + in.pg.LegacyUser() + "|" + in.pg.TargetUser() + "|ready: 100% and 50%");
    // The table is owned by the administrator, not by the business user, which shows which login
    // ran the preparation script.
    EXPECT_EQ(in.pg.Admin().Scalar("SELECT tableowner FROM pg_tables WHERE tablename = 'u_upgrade_prepare'"),
              in.pg.AdminUser());

    // The generated script is left in the version folder, so its text can be checked: names are
    // written inside double quotes, and the percent signs of a LIKE pattern survive because only
    // the four known placeholders are replaced.
    std::string script = ReadFile(in.Sql() / "initializeupgraedb.sql");
    EXPECT_NE(script.find("\\connect \"" + in.pg.Name() + "\"\n"), std::string::npos) << script;
    EXPECT_NE(script.find("GRANT USAGE ON SCHEMA \"" + in.pg.LegacyUser() + "\" TO \"" + in.pg.TargetUser() + "\";"),
              std::string::npos);
    EXPECT_NE(script.find("LIKE '%no_such_relation%'"), std::string::npos) << script;
    EXPECT_EQ(script.find("%to_dbname%"), std::string::npos);

    // A second run replaces the generated script.
    ASSERT_FALSE(upgrade_db::InitializeUpgradeDb("V3.0", "postgres", in.pg.Name(), in.pg.LegacyUser(), "en-us").err);
    // The second run uses another language yet writes the same text, and its insert runs again, so
    // the table then holds two rows.
    EXPECT_EQ(ReadFile(in.Sql() / "initializeupgraedb.sql"), script);
    EXPECT_EQ(in.pg.Admin().Scalar("SELECT count(*) FROM u_upgrade_prepare"), "2");

    // No template for the type: nothing to do.
    auto none = upgrade_db::InitializeUpgradeDb("V3.0", "dm", "x", "y", "zh-cn");
    // "dm" has no preparation template under V3.0, so there is no error and no output.
    EXPECT_FALSE(none.err);
    EXPECT_EQ(none.value, "");
}

TEST(ScriptRuns, NamesAreRefusedOnlyWhereTheyCouldChangeAStatement)
{
    // Each case pairs a name with whether it is accepted; the same verdict must come from all
    // three checks below.
    struct Case {
        std::string name;
        bool safe;
    } cases[] = {
        // What databases take.
        {"", true},
        {"plm2024", true},
        {"PLM-2024", true},
        {"2024plm", true},
        {"\xE5\x8D\x87\xE7\xBA\xA7\xE5\xBA\x93", true},  // non-ASCII letters
        {"DOMAIN\\user", true},
        {"PLM$ONE", true},
        {"#tmp", true},
        {"db.name", true},
        {"plm 2024", true},
        {"a-b/c*d", true},  // one "-", "/" and "*" alone open nothing
        {"\xEF\xBC\xA1\xEF\xBC\xA2", true},  // fullwidth letters
        // What could end a quoted name, a statement or a line.
        {"u' OR '1'='1", false},
        {"db\"x", false},
        {"db`x", false},
        {"db]x", false},
        {"db; DROP DATABASE x", false},
        {"u\n\\! touch /tmp/x", false},
        {"u\tx", false},
        {"u\r", false},
        {"u\x7f", false},
        {"u\xC2\x85", false},  // NEL, a control character of the second range
        {"db--x", false},
        {"db/*x", false},
        {"db\xE2\x80\x99s", false},  // a typographic apostrophe
        {"\xE2\x80\x9C" "db" "\xE2\x80\x9D", false},
        {"\xC2\xAB" "db" "\xC2\xBB", false},
        {"\xE3\x80\x8C" "db" "\xE3\x80\x8D", false},  // corner brackets, quotation marks of CJK text
        {"db\xEF\xBC\x87", false},  // fullwidth apostrophe
        {"db\xEF\xBC\xBD", false},  // fullwidth "]"
        {"db\xEF\xBC\x9B", false},  // fullwidth ";"
        {"db\xEF\xBC\x8D-", false},  // fullwidth "-" then "-"
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(upgrade_db::IsSafeName(c.name), c.safe);
        // As a legacy user the name is checked with a fixed database name "db", so any refusal
        // comes from the user alone and the message shows the name in brackets.
        Error legacy = upgrade_db::CheckLegacyNames("db", c.name);
        EXPECT_EQ(static_cast<bool>(legacy), !c.safe);
        if (legacy) {
            EXPECT_EQ(legacy.Text(), "the user [" + c.name +
                                         "] may not hold quotes, \"]\", \";\", control characters, \"--\" or \"/*\"");
        }
        // As an installed name it fills new_dbname with a fixed user "u", so the same rule applies
        // to that member.
        EXPECT_EQ(static_cast<bool>(upgrade_db::CheckInstalledNames(c.name, "u")), !c.safe);
    }
}

TEST(ScriptRuns, RefusedNamesNeverReachTheAdministratorsScriptAndOthersWorkAsWritten)
{
    Installation in;
    struct Case {
        std::string type, name, user;
    } bad[] = {
        {"postgres", "db; DROP DATABASE x", "u"},
        {"postgres", "db", "u' OR '1'='1"},
        {"postgres", "db", "u\n\\! touch /tmp/x"},
        {"postgres", "db\" TO public; --", "u"},
        {"../../../../tmp", "db", "u"},
    };
    // Each bad case is refused before any script is written: the output is just the error text,
    // and no initializeupgraedb.sql exists afterwards. The type "../../../../tmp" is refused as
    // well as the bad names.
    for (const auto& c : bad) {
        auto out = upgrade_db::InitializeUpgradeDb("V3.0", c.type, c.name, c.user, "en-us");
        ASSERT_TRUE(out.err) << c.name << " " << c.user;
        EXPECT_EQ(out.value, out.err.Text());
        EXPECT_FALSE(fs::exists(in.Sql() / "initializeupgraedb.sql"));
    }
    // Scalar returns an empty optional when there is no row; this one shows the administrator
    // never made the table.
    EXPECT_FALSE(in.pg.Admin().Scalar("SELECT 1 FROM pg_tables WHERE tablename = 'u_upgrade_prepare'").has_value());

    // Names as an installation may hold them go into the script as written; the
    // statements that cannot use them here (no such schema) are refused by the
    // database and the script goes on.
    const std::string name = "PLM-2024", user = "DOMAIN\\plm $#.\xE7\x94\xA8\xE6\x88\xB7";
    // A database name with "-", and a user with a backslash, a space, "$", "#", "." and non-ASCII
    // bytes, are both accepted. The statements the database cannot carry out (there is no such
    // schema) only add psql messages, and the run still succeeds.
    auto out = upgrade_db::InitializeUpgradeDb("V3.0", "postgres", name, user, "en-us");
    ASSERT_FALSE(out.err) << out.value;
    EXPECT_NE(out.value.find("schema \"" + user + "\" does not exist"), std::string::npos) << out.value;
    EXPECT_EQ(in.pg.Admin().Scalar("SELECT from_db || '|' || from_user FROM u_upgrade_prepare"), name + "|" + user);
    // ScriptErrorWarnings lists "path: count" for each script that had refused statements; here
    // one statement of the generated script was refused.
    EXPECT_EQ(paneltest::ScriptErrorWarnings(in.ws),
              std::vector<std::string>{(in.Sql() / "initializeupgraedb.sql").string() + ": 1"});
}

TEST(ScriptRuns, TheNewDatabasesNamesFromEtcdAreCheckedBeforeTheAdministratorsScriptIsMade)
{
    Installation in;
    const std::string key = "/vorn/plm/installed/platform/business_db";
    const std::string good = in.etcd.Get(key);
    struct Case {
        const char* member;
        const char* value;
    } bad[] = {
        {"new_dbname", "plm; DROP DATABASE x"},
        {"new_dbname", "plm\n\\! touch /tmp/x"},
        {"new_user", "u' OR '1'='1"},
        {"new_user", "u; ALTER USER u SUPERUSER"},
    };
    // Each case changes one member of the stored record and leaves the rest valid, so the refusal
    // can only come from the name under test.
    for (const auto& c : bad) {
        nlohmann::json record = nlohmann::json::parse(good);
        record[c.member] = c.value;
        in.etcd.Put(key, record.dump());
        auto out = upgrade_db::InitializeUpgradeDb("V3.0", "postgres", in.pg.Name(), in.pg.LegacyUser(), "en-us");
        ASSERT_TRUE(out.err) << c.value;
        // The text comes from the same rule that CheckInstalledNames applies to new_dbname and the
        // effective user.
        EXPECT_NE(out.err.Text().find("may not hold quotes"), std::string::npos) << out.err.Text();
        EXPECT_EQ(out.value, out.err.Text());
        EXPECT_FALSE(fs::exists(in.Sql() / "initializeupgraedb.sql")) << c.value;
    }
    EXPECT_FALSE(in.pg.Admin().Scalar("SELECT 1 FROM pg_tables WHERE tablename = 'u_upgrade_prepare'").has_value());

    // The effective user is "user" when "new_user" is empty: the same rule.
    nlohmann::json record = nlohmann::json::parse(good);
    // With an empty new_user the effective user falls back to "user", so that member's value is
    // checked instead.
    record["new_user"] = "";
    record["user"] = "admin; DROP TABLE x";
    in.etcd.Put(key, record.dump());
    EXPECT_TRUE(upgrade_db::InitializeUpgradeDb("V3.0", "postgres", in.pg.Name(), in.pg.LegacyUser(), "en-us").err);
    EXPECT_FALSE(fs::exists(in.Sql() / "initializeupgraedb.sql"));
}

TEST(ScriptRuns, PostUpgradeListsStayInsideTheVersionFolder)
{
    paneltest::Workspace ws;
    fs::path lists = ws / "install/upgrade/supported_version/2024/sql";
    WriteFile(lists / "business_db/postgres/upgradedb.json", R"({"sqlfiles": ["01_post.sql"]})");
    // Lists that a kind or type from etcd could reach by climbing out.
    WriteFile(ws / "install/upgrade/supported_version/elsewhere/postgres/upgradedb.json", R"({"sqlfiles": ["evil.sql"]})");
    // And the type "../../../../elsewhere" would climb from .../2024/sql/business_db up through
    // sql, 2024 and supported_version to install/upgrade/elsewhere, which is this file.
    WriteFile(ws / "install/upgrade/elsewhere/upgradedb.json", R"({"sqlfiles": ["evil.sql"]})");

    setupkit::db::DBParams p;
    p.DBKind = "business_db";
    p.DBType = "postgres";
    auto names = upgrade_db::GetSqlFileNames(p);
    ASSERT_FALSE(names.err) << names.err.Text();
    EXPECT_EQ(names.value, std::vector<std::string>{"01_post.sql"});

    struct Case {
        const char* kind;
        const char* type;
        const char* text;
    } bad[] = {
        {"../../elsewhere", "postgres", "the database kind [../../elsewhere] is not valid"},
        {"business_db", "../../../../elsewhere", "the database type [../../../../elsewhere] is not valid"},
        {"..", "postgres", "the database kind [..] is not valid"},
        {"business_db", "", "the database type [] is not valid"},
        {"a\\b", "postgres", "the database kind [a\\b] is not valid"},
    };
    // Each refusal names the part that failed (kind or type) and returns an empty list; "..", an
    // empty type and a backslash are refused as well as climbing paths.
    for (const auto& c : bad) {
        p.DBKind = c.kind;
        p.DBType = c.type;
        auto r = upgrade_db::GetSqlFileNames(p);
        ASSERT_TRUE(r.err) << c.kind << " " << c.type;
        EXPECT_EQ(r.err.Text(), c.text);
        EXPECT_TRUE(r.value.empty());
    }
}

TEST(ScriptRuns, TemplatePlaceholders)
{
    // Only two placeholders have values here; "%unknown%" shows that a name outside the map is
    // kept as written.
    std::map<std::string, std::string> v = {{"%from_dbname%", "OLD"}, {"%to_dbuser%", "NEW"}};
    struct Case {
        const char* in;
        const char* out;
    } cases[] = {
        {"a %from_dbname% b %TO_DBUSER% c", "a OLD b NEW c"},
        {"LIKE '%abc%' AND 100%", "LIKE '%abc%' AND 100%"},
        {"%unknown% %from_dbname%%to_dbuser%", "%unknown% OLDNEW"},
        {"%%from_dbname%", "%OLD"},
        {"50% then %from_dbname", "50% then %from_dbname"},
    };
    // Traced case: in "%%from_dbname%" the first "%" starts no known placeholder and stays, and
    // the match starts at the second, giving "%OLD". Upper-case names match too, and a placeholder
    // with no closing "%" is left alone.
    for (const auto& c : cases) EXPECT_EQ(upgrade_db::ReplaceTemplatePlaceholders(c.in, v), c.out) << c.in;
}

TEST(ScriptRuns, InitialisationScriptsRunAsTheBusinessDatabaseUserAndGoOnPastRefusedStatements)
{
    Installation in;
    auto out = upgrade_db::InitializeDb("V3.0", "zh-cn");
    ASSERT_FALSE(out.err) << out.value;
    // The output is the psql replies of 01_tables.sql and 02_info.sql joined in list order.
    EXPECT_EQ(out.value, "CREATE TABLE\nCREATE TABLE\nCREATE TABLE\nINSERT 0 1\n");
    for (const char* t : {"u_class_mapping", "u_vault", "u_upgrade_info"}) {
        // Every table is owned by the business database's own user, the login the initialisation
        // scripts run under.
        EXPECT_EQ(in.pg.Admin().Scalar(std::string("SELECT tableowner FROM pg_tables WHERE tablename = '") + t + "'"),
                  in.pg.TargetUser())
            << t;
    }
    EXPECT_EQ(paneltest::ScriptErrorWarnings(in.ws), std::vector<std::string>{});

    // The runtime check runs the list every time: the tables exist now, psql says
    // so, and the run still succeeds with the rest of the scripts done.
    auto again = upgrade_db::InitializeDb("V3.0", "zh-cn");
    // Statements the database refuses do not fail the run: the existing tables only add psql
    // messages, and 02_info.sql inserts a second row.
    ASSERT_FALSE(again.err) << again.value;
    EXPECT_NE(again.value.find("relation \"u_class_mapping\" already exists"), std::string::npos) << again.value;
    EXPECT_NE(again.value.find("INSERT 0 1\n"), std::string::npos) << again.value;
    EXPECT_EQ(in.pg.Target().Scalar("SELECT count(*) FROM u_upgrade_info"), "2");
    const std::string tables = (in.Sql() / "01_tables.sql").string(), info = (in.Sql() / "02_info.sql").string();
    // Each script with refused statements appears once with its count, in list order.
    EXPECT_EQ(paneltest::ScriptErrorWarnings(in.ws), (std::vector<std::string>{tables + ": 2", info + ": 1"}));

    // A statement refused midway: the script and the list go on.
    WriteFile(in.Sql() / "initializedb.json", R"({"sqlfiles": ["03_fails.sql", "04_after.sql"]})");
    auto past = upgrade_db::InitializeDb("V3.0", "en-us");
    ASSERT_FALSE(past.err) << past.value;
    EXPECT_NE(past.value.find("u_no_such_table"), std::string::npos) << past.value;
    // The two "initialized" rows come from the two earlier runs.
    EXPECT_EQ(in.pg.Target().Scalar("SELECT string_agg(name, ',' ORDER BY name) FROM u_upgrade_info"),
              "after the failure,before the failure,initialized,initialized");
    EXPECT_EQ(in.pg.Admin().Scalar("SELECT tableowner FROM pg_tables WHERE tablename = 'u_never_created'"),
              in.pg.TargetUser());
    EXPECT_EQ(paneltest::ScriptErrorWarnings(in.ws).back(), (in.Sql() / "03_fails.sql").string() + ": 1");

    // An empty list runs nothing and yields neither an error nor output.
    WriteFile(in.Sql() / "initializedb.json", R"({"sqlfiles": []})");
    auto empty = upgrade_db::InitializeDb("V3.0", "zh-cn");
    EXPECT_FALSE(empty.err);
    EXPECT_EQ(empty.value, "");

    fs::remove(in.Sql() / "initializedb.json");
    // A missing list is an error, and the output names the file.
    auto missing = upgrade_db::InitializeDb("V3.0", "zh-cn");
    ASSERT_TRUE(missing.err);
    EXPECT_NE(missing.value.find("initializedb.json"), std::string::npos);
}

TEST(ScriptRuns, AClientThatFailsStopsTheList)
{
    Installation in;
    WriteFile(in.Sql() / "05_stops_itself.sql",
              "\\set ON_ERROR_STOP on\nINSERT INTO u_upgrade_info VALUES ('stopping', 1);\nSELECT * FROM u_no_such_table;\n"
              "INSERT INTO u_upgrade_info VALUES ('after the stop', 1);\n");
    const std::string key = "/vorn/plm/installed/platform/business_db";
    const std::string good = in.etcd.Get(key);
    // Stores an encrypted random password as new_user_password, so the server refuses the login
    // psql is given.
    auto wrongPassword = [&] {
        nlohmann::json record = nlohmann::json::parse(good);
        auto stored = setupkit::encrypt::Encrypt("Wr0ng_" + testsupport::RandomSuffix(8));
        record["new_user_password"] = stored.value;
        in.etcd.Put(key, record.dump());
    };
    struct Case {
        const char* what;
        const char* list;
        std::function<void()> prepare;
        const char* shown;   // in the output
        const char* ending;  // the output's end
    } cases[] = {
        {"a script file that cannot be read", R"({"sqlfiles": ["01_tables.sql", "02_info.sql", "no_such.sql", "04_after.sql"]})",
         nullptr, "CREATE TABLE\nCREATE TABLE\nCREATE TABLE\nINSERT 0 1\n", "no_such.sql: No such file or directory"},
        // The script asks psql to stop at its first error: psql ends with status 3.
        {"a script that stops at its own error", R"({"sqlfiles": ["05_stops_itself.sql", "04_after.sql"]})", nullptr,
         "u_no_such_table", "exit status 3"},
        {"a login the server refuses", R"({"sqlfiles": ["04_after.sql"]})", wrongPassword, "password authentication failed",
         "exit status 2"},
    };
    // The cases share one installation and run in order; the wrong password is put in place only
    // by the last case, so the earlier ones still log in.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(in.Sql() / "initializedb.json", c.list);
        if (c.prepare) c.prepare();
        auto out = upgrade_db::InitializeDb("V3.0", "en-us");
        ASSERT_TRUE(out.err) << out.value;
        EXPECT_NE(out.value.find(c.shown), std::string::npos) << out.value;
        ASSERT_GE(out.value.size(), std::string(c.ending).size());
        // The output must end with the failure's text, after whatever the clients printed before
        // it.
        EXPECT_EQ(out.value.substr(out.value.size() - std::string(c.ending).size()), c.ending) << out.value;
        // The table stays absent in every case, which shows the list stopped at the failure.
        EXPECT_FALSE(in.pg.Admin().Scalar("SELECT 1 FROM pg_tables WHERE tablename = 'u_never_created'").has_value());
    }
    // "stopping" was inserted before psql stopped at its own error, and "after the stop" never
    // was; "initialized" comes from the first case's 02_info.sql.
    EXPECT_EQ(in.pg.Target().Scalar("SELECT string_agg(name, ',' ORDER BY name) FROM u_upgrade_info"),
              "initialized,stopping");
}

TEST(ScriptRuns, NonAsciiTextOfPsqlComesBackAndIsStoredIntact)
{
    Installation in;
    const std::string notice = "\xE5\x8D\x87\xE7\xBA\xA7\xE5\x87\x86\xE5\xA4\x87";  // UTF-8 text of the script
    const std::string table = "\xE8\xA1\xA8\xE4\xB8\x8D\xE5\xAD\x98\xE5\x9C\xA8";   // a table that does not exist
    WriteFile(in.Sql() / "05_text.sql",
              "CREATE TABLE IF NOT EXISTS u_text (v varchar(32));\n"
              "INSERT INTO u_text VALUES ('" + notice + "');\n"
              "DO $$ BEGIN RAISE NOTICE '" + notice + "'; END $$;\n"
              "SELECT * FROM \"" + table + "\";\n");
    WriteFile(in.Sql() / "initializedb.json", R"({"sqlfiles": ["05_text.sql"]})");
    auto check = [&](const std::string& out, const std::string& what) {
        EXPECT_NE(out.find("NOTICE:  " + notice + "\n"), std::string::npos) << what << ": " << out;
        EXPECT_NE(out.find("\"" + table + "\" does not exist"), std::string::npos) << what << ": " << out;
    };

    // Every language of the runtime check, including the ones whose other
    // clients' output is decoded from GBK or Big5.
    for (const char* language : {"zh-cn", "ZH-TW", "en-us", ""}) {
        // The empty language and an upper-case one must also run without error and keep the text
        // intact.
        auto out = upgrade_db::InitializeDb("V3.0", language);
        ASSERT_FALSE(out.err) << language << ": " << out.value;
        check(out.value, std::string("initialisation, language ") + language);
    }
    // The text reached the database as written.
    EXPECT_EQ(in.pg.Target().Scalar("SELECT min(v) || '|' || count(*) || '|' || max(octet_length(v)) FROM u_text"),
              notice + "|4|12");

    // The post-upgrade runs of the setup kit.
    ASSERT_FALSE(setupkit::db::Init());
    setupkit::db::DBParams p;
    p.DBType = "postgres";
    p.Host = in.pg.Host();
    p.Port = in.pg.Port();
    p.NewUser = in.pg.TargetUser();
    auto stored = setupkit::encrypt::Encrypt(in.pg.TargetPassword());
    ASSERT_FALSE(stored.err);
    p.NewUserPass = stored.value;
    // NewUserPass holds the output of Encrypt, so the flag marks it as encrypted.
    p.NewUserPasswordEncryptedFlag = true;
    p.NewDBName = in.pg.Name();
    p.ExecLang = "zh-cn";
    auto post = setupkit::db::ExecutePathFiles((in.Sql() / "05_text.sql").string(), p);
    ASSERT_FALSE(post.err) << post.value;
    check(post.value, "post-upgrade script");
}

TEST(ScriptRuns, DatabaseDriverOfTheServerType)
{
    paneltest::Workspace ws;
    // Without server_type.json there is an error, not an empty driver.
    EXPECT_TRUE(upgrade_db::GetDatabaseDriver().err);  // no server_type.json
    paneltest::WriteServerType(ws);
    struct Case {
        const char* type;
        std::string driver;
    } cases[] = {
        {"MasterServer", testsupport::GetPgServer().odbcDriver},
        {"masterserver", testsupport::GetPgServer().odbcDriver},
        {"SlaveServer", "Slave Driver"},
        {"", ""},
    };
    // "masterserver" gets the same driver as "MasterServer", so the type's letter case does not
    // matter; an empty type gives an empty driver and no error.
    for (const auto& c : cases) {
        WriteFile(ws / "install/setup_info/server_type.json", std::string(R"({"type": ")") + c.type + "\"}");
        auto d = upgrade_db::GetDatabaseDriver();
        EXPECT_FALSE(d.err) << c.type;
        EXPECT_EQ(d.value, c.driver) << c.type;
    }
}
