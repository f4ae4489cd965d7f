// The vendor clients that cannot run here are fakes (tests/fixtures/fakeclients)
// that record how they were started; PostgreSQL's psql runs for real in the
// script-run tests.
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/db/ExecutePathFiles.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/upgrade/db_tool/DbTool.h"

#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <sstream>

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::TempDir;
using testsupport::WriteFile;

namespace {

const std::string kFakes = std::string(UPGRADE_FIXTURES_DIR) + "/fakeclients";
const std::string kUtf8 = "\xE4\xB8\xAD\xE6\x96\x87";  // what the fake prints in GBK
const std::string kGbk = "\xD6\xD0\xCE\xC4";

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
        WriteFile(m_ws / "install/setup_info/db_type.json", DbTypeJson());
        m_log = (m_ws / "client.log").string();
        ::setenv("FAKE_CLIENT_LOG", m_log.c_str(), 1);
        ::setenv("UPGRADE_PASSWORD_KEY", "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f", 1);
        ::setenv("UPGRADE_PASSWORD_IV", "f0e0d0c0b0a090807060504030201000", 1);
        ::unsetenv("NLS_LANG");
        ::unsetenv("SQLCMDPASSWORD");
    }
    void TearDown() override { ::unsetenv("FAKE_CLIENT_LOG"); }

    TempDir m_ws;
    std::string m_log;
};

const std::string kPassword = "p@ss:w d;\"q'";
const std::string kScript = "/srv/sql dir/init script.sql";

}  // namespace

TEST_F(VendorClients, DatabaseToolsStartTheirClientsWithTheTableOfArguments)
{
    struct Case {
        const char* type;
        std::string port;
        std::vector<std::string> expected;
    } cases[] = {
        {"sqlserver", "1433",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local,1433", "arg=-d", "arg=plmdb", "arg=-C", "arg=-b",
          "arg=-i", "arg=" + kScript, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        {"sqlserver", "0",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local", "arg=-d", "arg=plmdb", "arg=-C", "arg=-b",
          "arg=-i", "arg=" + kScript, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        {"sqlserver", "",
         {"program=sqlcmd", "arg=-U", "arg=admin", "arg=-S", "arg=db.local", "arg=-d", "arg=plmdb", "arg=-C", "arg=-b",
          "arg=-i", "arg=" + kScript, "SQLCMDPASSWORD=" + kPassword, "stdin="}},
        // The database value is not used by Oracle; the password answers the prompt.
        {"oracle", "1521", {"program=sqlplus", "arg=-L", "arg=admin@db.local:1521/orclsvc", "arg=@" + kScript, "stdin=" + kPassword}},
        {"dm", "5236",
         {"program=disql", "arg=-L", "arg=admin/\"" + kPassword + "\"@db.local:5236", "arg=`" + kScript, "stdin="}},
    };
    for (const auto& c : cases) {
        auto tool = db_tool::GetDbTool(c.type, m_ws.Str());
        ASSERT_FALSE(tool.err) << tool.err.Text();
        EXPECT_NE(tool.value->GetTool().find(kFakes), std::string::npos);
        tool.value->InitLinkArgs("admin", kPassword, "db.local", c.port, "plmdb", "orclsvc");
        auto out = tool.value->ExecSqlFile(kScript, "zh-cn");
        ASSERT_FALSE(out.err) << out.err.Text();
        // Standard output decoded from GBK, then standard error.
        EXPECT_EQ(out.value, "out " + kUtf8 + "\nerr line\n") << c.type;
        EXPECT_EQ(Recorded(m_log), c.expected) << c.type << " port " << c.port;
    }
    auto sys = db_tool::GetDbTool("sqlserver", m_ws.Str());
    EXPECT_EQ(sys.value->GetSystemDb(), "master");
    sys.value->InitLinkArgs("admin", kPassword, "h", "1", "master", "");
    EXPECT_EQ(sys.value->GetLinkArgs(), (std::vector<std::string>{"-U", "admin", "-S", "h,1", "-d", "master", "-C", "-b"}));
}

TEST_F(VendorClients, SetupKitArgumentsOfThePostUpgradeScripts)
{
    auto types = setupkit::db::ParseDbTypes(DbTypeJson());
    ASSERT_FALSE(types.err);
    setupkit::db::MergeDbTypes(types.value);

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
         {"program=sqlplus", "arg=-L", "arg=sys@db.local:1521/orclsvc as sysdba", "arg=@" + kScript, "NLS_LANG=.AL32UTF8",
          "stdin=" + kPassword},
         undecoded},
        {"oracle", "plm",
         {"program=sqlplus", "arg=-L", "arg=plm@db.local:1521/orclsvc", "arg=@" + kScript, "NLS_LANG=.AL32UTF8",
          "stdin=" + kPassword},
         undecoded},
        {"dm", "plm", {"program=disql", "arg=-L", "arg=plm/\"" + kPassword + "\"@db.local:1521", "arg=`\"" + kScript + "\"", "stdin="},
         decoded},
        {"sqlserver", "plm",
         {"program=sqlcmd", "arg=-U", "arg=plm", "arg=-S", "arg=db.local,1521", "arg=-d", "arg=newdb", "arg=-C", "arg=-b",
          "arg=-i", "arg=" + kScript, "SQLCMDPASSWORD=" + kPassword, "stdin="},
         decoded},
    };
    for (const auto& c : cases) {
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
        auto out = setupkit::db::ExecutePathFiles(kScript, p);
        ASSERT_FALSE(out.err) << out.err.Text();
        EXPECT_EQ(out.value, c.output) << c.type;
        EXPECT_EQ(Recorded(m_log), c.expected) << c.type << " " << c.user;
    }
    EXPECT_EQ(std::getenv("NLS_LANG"), nullptr);  // the panel's own environment is untouched

    setupkit::db::DBParams other;
    other.DBType = "POSTGRES";
    EXPECT_EQ(setupkit::db::ExecutePathFiles(kScript, other).err.Text(), "DBType cfg [POSTGRES] is not exist");
}

TEST_F(VendorClients, FailuresEndTheOutputWithTheirText)
{
    auto tool = db_tool::GetDbTool("dm", m_ws.Str());
    ASSERT_FALSE(tool.err);
    tool.value->InitLinkArgs("u", "p", "h", "1", "d", "");
    ::setenv("FAKE_CLIENT_EXIT", "4", 1);
    auto out = tool.value->ExecSqlFile("a.sql", "en-us");
    ::unsetenv("FAKE_CLIENT_EXIT");
    ASSERT_TRUE(out.err);
    EXPECT_EQ(out.value, "out " + kGbk + "\nerr line\nexit status 4");
    Recorded(m_log);

    // A tool that cannot be started.
    WriteFile(m_ws / "install/setup_info/db_type.json", R"({"db_types": {"dm": {"tool": "/nonexistent/disql"}}})");
    tool = db_tool::GetDbTool("dm", m_ws.Str());
    ASSERT_FALSE(tool.err);
    out = tool.value->ExecSqlFile("a.sql", "en-us");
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
    for (const auto& b : bad) {
        fs::remove(m_ws / "install/setup_info/db_type.json");
        if (b.file) WriteFile(m_ws / "install/setup_info/db_type.json", b.file);
        auto r = db_tool::GetDbTool(b.type, m_ws.Str());
        ASSERT_TRUE(r.err) << b.type;
        if (b.text) {
            EXPECT_EQ(r.err.Text(), b.text);
        }
    }
}
