// The vendor clients that cannot run here are fakes (tests/fixtures/fakeclients)
// that record how they were started; PostgreSQL's psql runs for real in the
// script-run tests.
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/db/ExecutePathFiles.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/db_tool/DbTool.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// The fixtures folder comes from a compile-time macro; the fake clients sit in its fakeclients
// folder.
const std::string kFakes = std::string(UPGRADE_FIXTURES_DIR) + "/fakeclients";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // what the fake prints in GBK
const std::string kGbk = "\xD6\xD0\xCE\xC4";

// db_type.json naming the fakes for three vendor types; postgres is absent, and Oracle's
// systemdb_user maps user "sys" to role "sysdba".
std::string DbTypeJson()
{
    return R"({"db_types": {
      "sqlserver": {"tool": ")" + kFakes + R"(/sqlcmd", "systemdb": "master"},
      "oracle": {"tool": ")" + kFakes + R"(/sqlplus", "systemdb": "orcl", "systemdb_user": {"sys": "sysdba"}},
      "dm": {"tool": ")" + kFakes + R"(/disql", "systemdb": "SYSTEM"}}})";
}

// What one fake run recorded: its lines without the "end" marker.
std::vector<std::string> Recorded(const fs::path& log)
{
    // The log is removed after reading, so each case sees only its own run and a missing log shows
    // the client never started.
    std::vector<std::string> lines;
    std::istringstream in(ReadFile(log));
    for (std::string l; std::getline(in, l);) {
        if (l != "end") lines.push_back(l);
    }
    fs::remove(log);
    return lines;
}

class VendorClients : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Init of every tool reads this file below the workspace root.
        WriteFile(m_ws / "install/setup_info/db_type.json", DbTypeJson());
        // A script folder and name with blanks: each stays one word.
        m_script = (m_ws / "sql dir/init script.sql").string();
        WriteFile(m_script, "SELECT 1;\n");
        // Besides the log path, SetUp sets key and IV variables for Encrypt and the kit to share,
        // and clears NLS_LANG and SQLCMDPASSWORD so only the run itself can supply them in a
        // record.
        m_log = (m_ws / "client.log").string();
        ::setenv("FAKE_CLIENT_LOG", m_log.c_str(), 1);
        ::setenv("UPGRADE_PASSWORD_KEY", "000819304d06603ce44daf5fc05ed62e689b1ee62bc7f7831c7e8cec6557a7c0", 1);
        ::setenv("UPGRADE_PASSWORD_IV", "f094df3ececc6422e0769bf7d1c7002e", 1);
        ::unsetenv("NLS_LANG");
        ::unsetenv("SQLCMDPASSWORD");
    }
    // FAKE_CLIENT_EXIT is not cleared here; the tests that set it unset it right after their run.
    void TearDown() override
    {
        ::unsetenv("FAKE_CLIENT_LOG");
        ::unsetenv("FAKE_CLIENT_PRINT");
    }

    paneltest::Workspace m_ws;
    std::string m_log;
    std::string m_script;
};

// Holds "@", ":", a blank, ";" and both quotes, so it must reach each client whole, untouched by
// any shell parsing.
const std::string kPassword = "p@ss:w d;\"q'";

}  // namespace

TEST_F(VendorClients, DatabaseToolsStartTheirClientsWithTheTableOfArguments)
{
    // Each expected list is the fake's record: the program, each argument, an environment variable
    // it set, and what it read on standard input.
    struct Case {
        const char* type;
        std::string port;
        std::vector<std::string> expected;
    } cases[] = {
        {"sqlserver", "1433",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local,1433", "arg=-d", "arg=plmdb", "arg=-C",
          "arg=-i", "arg=" + m_script, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        {"sqlserver", "0",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local", "arg=-d", "arg=plmdb", "arg=-C",
          "arg=-i", "arg=" + m_script, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        {"sqlserver", "",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local", "arg=-d", "arg=plmdb", "arg=-C",
          "arg=-i", "arg=" + m_script, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        // The database value is not used by Oracle; the password answers the prompt.
        {"oracle", "1521", {"program=sqlplus", "arg=-L", "arg=admin@db.local:1521/orclsvc", "arg=@" + m_script, "stdin=" + kPassword}},
        {"dm", "5236",
         {"program=disql", "arg=-L", "arg=admin/\"" + kPassword + "\"@db.local:5236", "arg=`" + m_script, "stdin="}},
    };
    // Port "0" and an empty port both give "-S db.local" with no ",port".
    for (const auto& c : cases) {
        auto tool = db_tool::GetDbTool(c.type, m_ws.Root().string());
        ASSERT_FALSE(tool.err) << tool.err.Text();
        EXPECT_NE(tool.value->GetTool().find(kFakes), std::string::npos);
        tool.value->InitLinkArgs("admin", kPassword, "db.local", c.port, "plmdb", "orclsvc");
        // "zh-cn" has the output decoded from GBK.
        auto out = tool.value->ExecSqlFile(m_script, "zh-cn");
        ASSERT_FALSE(out.err) << out.err.Text();
        // Standard output decoded from GBK, then standard error.
        EXPECT_EQ(out.value, "out " + kUtf8 + "\nerr line\n") << c.type;
        EXPECT_EQ(Recorded(m_log), c.expected) << c.type << " port " << c.port;
    }
    // The system database comes from db_type.json; GetLinkArgs has only the login words, with no
    // script and no password.
    auto sys = db_tool::GetDbTool("sqlserver", m_ws.Root().string());
    EXPECT_EQ(sys.value->GetSystemDb(), "master");
    sys.value->InitLinkArgs("admin", kPassword, "h", "1", "master", "");
    EXPECT_EQ(sys.value->GetLinkArgs(), (std::vector<std::string>{"-U", "admin", "-S", "h,1", "-d", "master", "-C"}));
}

TEST_F(VendorClients, SetupKitArgumentsOfThePostUpgradeScripts)
{
    // Merged into the kit's own type table so ExecutePathFiles also starts the fakes.
    auto types = setupkit::db::ParseDbTypes(DbTypeJson());
    ASSERT_FALSE(types.err);
    setupkit::db::MergeDbTypes(types.value);

    // The stored form; with NewUserPasswordEncryptedFlag set, the kit has to turn it back into
    // kPassword, which the records check.
    auto stored = setupkit::encrypt::Encrypt(kPassword);
    ASSERT_FALSE(stored.err) << stored.err.Text();
    // Output decoded by the language ("zh-cn": from GBK), except Oracle's: the
    // client is told to write UTF-8 (NLS_LANG), so its bytes are taken as they are.
    const std::string decoded = "out " + kUtf8 + "\nerr line\n", undecoded = "out " + kGbk + "\nerr line\n";
    struct Case {
        const char* type;
        std::string user;
        std::vector<std::string> expected;
        std::string output;
    } cases[] = {
        // A user that systemdb_user maps to a role logs in with that role; the
        // client's NLS_LANG is set for this client only.
        {"oracle", "sys",
         {"program=sqlplus", "arg=-L", "arg=sys@db.local:1521/orclsvc as sysdba", "arg=@" + m_script, "NLS_LANG=.AL32UTF8",
          "stdin=" + kPassword},
         undecoded},
        {"oracle", "plm",
         {"program=sqlplus", "arg=-L", "arg=plm@db.local:1521/orclsvc", "arg=@" + m_script, "NLS_LANG=.AL32UTF8",
          "stdin=" + kPassword},
         undecoded},
        {"dm", "plm", {"program=disql", "arg=-L", "arg=plm/\"" + kPassword + "\"@db.local:1521", "arg=`\"" + m_script + "\"", "stdin="},
         decoded},
        {"sqlserver", "plm",
         {"program=sqlcmd", "arg=-U", "arg=plm", "arg=-S", "arg=db.local,1521", "arg=-d", "arg=newdb", "arg=-C",
          "arg=-i", "arg=" + m_script, "SQLCMDPASSWORD=" + kPassword, "stdin="},
         decoded},
    };
    for (const auto& c : cases) {
        // The runs log in as NewUser, so "admin" and "unused" appear in no record; port 1521 is
        // used for every type, and SQL Server takes NewDBName as its database.
        setupkit::db::DBParams p;
        p.DBType = c.type;
        p.Host = "db.local";
        p.Port = 1521;
        p.ServiceName = "orclsvc";
        p.User = "admin";
        p.Password = "unused";
        p.NewUser = c.user;
        p.NewUserPass = stored.value;
        p.NewUserPasswordEncryptedFlag = true;
        p.NewDBName = "newdb";
        p.ExecLang = "zh-cn";
        auto out = setupkit::db::ExecutePathFiles(m_script, p);
        ASSERT_FALSE(out.err) << out.err.Text();
        EXPECT_EQ(out.value, c.output) << c.type;
        EXPECT_EQ(Recorded(m_log), c.expected) << c.type << " " << c.user;
    }
    EXPECT_EQ(std::getenv("NLS_LANG"), nullptr);  // the panel's own environment is untouched

    // Upper case misses the lower-case keys, so this run fails at the type lookup.
    setupkit::db::DBParams other;
    other.DBType = "POSTGRES";
    EXPECT_EQ(setupkit::db::ExecutePathFiles(m_script, other).err.Text(), "DBType cfg [POSTGRES] is not exist");
}

TEST_F(VendorClients, FailuresEndTheOutputWithTheirText)
{
    auto tool = db_tool::GetDbTool("dm", m_ws.Root().string());
    ASSERT_FALSE(tool.err);
    tool.value->InitLinkArgs("u", "p", "h", "1", "d", "");
    ::setenv("FAKE_CLIENT_EXIT", "4", 1);
    // FAKE_CLIENT_EXIT makes the fake exit with that code.
    auto out = tool.value->ExecSqlFile(m_script, "en-us");
    ::unsetenv("FAKE_CLIENT_EXIT");
    ASSERT_TRUE(out.err);
    // "en-us" leaves the GBK bytes undecoded, and the failure text follows the output with no line
    // break.
    EXPECT_EQ(out.value, "out " + kGbk + "\nerr line\nexit status 4");
    // Only clears the log for the next check.
    Recorded(m_log);

    // A script the client could not read: the run fails before the client starts.
    const std::string missing = (m_ws / "sql dir/missing.sql").string();
    // The value carries the open error, and the absent log shows the client never ran.
    out = tool.value->ExecSqlFile(missing, "en-us");
    ASSERT_TRUE(out.err);
    EXPECT_EQ(out.value, "open " + missing + ": No such file or directory");
    EXPECT_FALSE(fs::exists(m_log));

    // A tool that cannot be started.
    WriteFile(m_ws / "install/setup_info/db_type.json", R"({"db_types": {"dm": {"tool": "/nonexistent/disql"}}})");
    // Init only reads db_type.json, so an unstartable tool is found only when a run starts it.
    tool = db_tool::GetDbTool("dm", m_ws.Root().string());
    ASSERT_FALSE(tool.err);
    out = tool.value->ExecSqlFile(m_script, "en-us");
    ASSERT_TRUE(out.err);
    EXPECT_NE(out.value.find("/nonexistent/disql"), std::string::npos);

    struct Bad {
        const char* type;
        const char* file;  // nullptr: no db_type.json
        const char* text;
    } bad[] = {
        {"mysql", R"({"db_types": {}})", "dbtype [mysql] tool not implemented"},
        {"oracle", R"({"db_types": {}})", "DBType cfg [oracle] is not exist"},
        {"oracle", "{oops", nullptr},
        {"oracle", nullptr, nullptr},
    };
    // Each case removes db_type.json first and a null file leaves it absent; "mysql" fails before
    // the file is read, and texts are checked only where given.
    for (const auto& b : bad) {
        fs::remove(m_ws / "install/setup_info/db_type.json");
        if (b.file) WriteFile(m_ws / "install/setup_info/db_type.json", b.file);
        auto r = db_tool::GetDbTool(b.type, m_ws.Root().string());
        ASSERT_TRUE(r.err) << b.type;
        if (b.text) {
            EXPECT_EQ(r.err.Text(), b.text);
        }
    }
}

TEST_F(VendorClients, RefusedStatementsLeaveTheRunSuccessfulAndAreCountedInAWarning)
{
    // What each client prints about its script's statements, as the clients write it.
    struct Case {
        const char* type;
        std::string printed;
        int errorLines;
    } cases[] = {
        {"sqlserver",
         "Changed database context to 'plm'.\r\n"
         "Msg 2714, Level 16, State 6, Server db, Line 1\r\n"
         "There is already an object named 'u_vault' in the database.\r\n"
         "Msg 5701, Level 10, State 2, Server db, Line 1\r\n"  // a message, not an error
         "Msg 208, Level 11, State 1, Server db, Line 4\r\n"
         "Invalid object name 'u_none'.\r\n"
         "Sqlcmd: Error: Syntax error at line 9 near command ':XYZ' in file 'init.sql'.\r\n"
         "(1 rows affected)\r\n",
         3},
        {"oracle",
         "Table created.\n"
         "CREATE TABLE u_vault (vault_id NUMBER)\n"
         "             *\n"
         "ERROR at line 1:\n"
         "ORA-00955: name is already used by an existing object\n"
         "\n"
         "SP2-0734: unknown command beginning \"oops\" - rest of line ignored.\n"
         "Text about ORA-00955 inside a line\n",
         2},
        {"dm",
         "SQL> CREATE TABLE u_vault (vault_id BIGINT);\n"
         "CREATE TABLE u_vault (vault_id BIGINT);\n"
         "[-2124]:Object [U_VAULT] already exists.\n"
         "\xE7\xAC\xAC" "1 \xE8\xA1\x8C[-2106]:Invalid table or view name [U_NONE].\n"
         "executed successfully [U_X] [-]\n",
         2},
        {"sqlserver", "(1 rows affected)\n", 0},
    };
    // The fake puts this file's contents into its output after "out" and before "err line".
    const std::string printed = (m_ws / "printed.txt").string();
    ::setenv("FAKE_CLIENT_PRINT", printed.c_str(), 1);
    std::vector<std::string> expected;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        WriteFile(printed, c.printed);
        // The count is checked directly and then through a real run, whose warning must carry the
        // same number.
        EXPECT_EQ(setupkit::db::CountErrorLines(c.type, c.printed), c.errorLines);
        auto tool = db_tool::GetDbTool(c.type, m_ws.Root().string());
        ASSERT_FALSE(tool.err);
        tool.value->InitLinkArgs("u", "p", "h", "1", "d", "s");
        auto out = tool.value->ExecSqlFile(m_script, "en-us");
        ASSERT_FALSE(out.err) << out.value;
        // The whole output stays in the reply.
        EXPECT_EQ(out.value, "out " + kGbk + "\n" + c.printed + "err line\n");
        // Warnings build up across runs, and a run with no error lines adds none.
        if (c.errorLines > 0) expected.push_back(m_script + ": " + std::to_string(c.errorLines));
        EXPECT_EQ(paneltest::ScriptErrorWarnings(m_ws), expected);
        Recorded(m_log);
    }

    // A run that fails is counted as well; the setup kit's runs warn the same way.
    WriteFile(printed, "ORA-01017: invalid username/password; logon denied\n");
    ::setenv("FAKE_CLIENT_EXIT", "1", 1);
    // A failing run through the setup kit: its one printed ORA line gives a warning with count 1.
    auto types = setupkit::db::ParseDbTypes(DbTypeJson());
    ASSERT_FALSE(types.err);
    setupkit::db::MergeDbTypes(types.value);
    setupkit::db::DBParams p;
    p.DBType = "oracle";
    p.NewUser = "plm";
    p.ExecLang = "en-us";
    auto out = setupkit::db::ExecutePathFiles(m_script, p);
    ::unsetenv("FAKE_CLIENT_EXIT");
    ASSERT_TRUE(out.err);
    EXPECT_EQ(out.err.Text(), "exit status 1");
    expected.push_back(m_script + ": 1");
    EXPECT_EQ(paneltest::ScriptErrorWarnings(m_ws), expected);
}

TEST(ClientOutput, ErrorLinesOfPsql)
{
    // A line counts when ERROR, error or FATAL starts it or follows the psql prefix, even with ":
    // " inside the path; NOTICE, LINE, an ERROR within a result row and command tags do not count.
    struct Case {
        const char* line;
        int count;
    } cases[] = {
        {"psql:/ws/sql/03_fails.sql:2: ERROR:  relation \"u_no_such_table\" does not exist", 1},
        {"psql:/ws/sql dir/a: b.sql:12: ERROR:  syntax error at or near \"x\"", 1},
        {"ERROR:  relation \"u_vault\" already exists", 1},
        {"psql:/ws/sql/a.sql:1: error: connection to server failed: FATAL:  no such database", 1},
        {"FATAL:  terminating connection due to administrator command", 1},
        {"psql:/ws/sql/a.sql:5: NOTICE:  relation \"u_vault\" already exists, skipping", 0},
        {"LINE 1: SELECT * FROM u_no_such_table;", 0},
        {" note | ERROR: inside a result row", 0},
        {"INSERT 0 1", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(setupkit::db::CountErrorLines("postgres", c.line), c.count);
        // The same line twice, ended by CRLF and by LF, counts twice, so both endings split lines.
        EXPECT_EQ(setupkit::db::CountErrorLines("postgres", std::string(c.line) + "\r\n" + c.line + "\n"), 2 * c.count);
    }
    // A type with no rules counts nothing.
    EXPECT_EQ(setupkit::db::CountErrorLines("mysql", "ERROR: x"), 0);
}
