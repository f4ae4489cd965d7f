/*
 * Tests the database-type layer: template expansion in getOdbcConnectionParam, and
 * GetConnectionCfg for each database type. Stored-form passwords are made under the fixture
 * workspace's key. The first test registers a fresh type for each row through MergeDbTypes; the
 * later tests call Init to load the workspace's types. The last test connects to a real PostgreSQL
 * server over ODBC, to show that a quoted password reaches the intended database.
 */
#include "TestWorkspace.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

using setupkit::db::DBParams;
using setupkit::db::DbTypeEntry;
using setupkit::db::TemplateValues;

namespace {

// "a" and "Tq;pw}x{y=z" in the stored form under the fixture's password key.
const char* kStoredA = "Yw==";
// Each of ";", "}", "{" and "=" has meaning inside an ODBC connection string, so an unquoted copy
// of this value would end attributes or add new ones.
const char* kTricky = "Tq;pw}x{y=z";
const char* kStoredTricky = "VllIYWrv0UFSsMM=";

// One row runs a single template through expansion: the field that holds it, the listing and mode
// that control storing, the values and whether the password is already stored, and the expected
// result.
struct ExpandCase {
    const char* name;
    char field;  // 'p': pwd (a plain field), 'l': linux connection string (ODBC), 'n': .NET connection string
    const char* tmpl;
    // Names of variables whose values are stored in encrypted form; the "listing in capitals" row
    // shows that matching ignores case.
    std::vector<std::string> encryptVariables;
    // Only "aes" exactly turns storing on; the "AES" row leaves the password plain.
    const char* mode;
    bool passwordEncrypted;
    TemplateValues values;
    const char* expected;  // nullptr: an error
};

// Only the password, user and host vary between rows; port "5432" with delimiter "," gives
// "h,5432" in the first row.
TemplateValues Values(std::string pw, std::string user = "u1", std::string host = "h")
{
    TemplateValues v;
    v.userpassword = std::move(pw);
    v.user = std::move(user);
    v.driver = "PostgreSQL Unicode";
    v.host = std::move(host);
    v.dbname = "db";
    v.port = "5432";
    v.servicename = "svc";
    v.delimiter = ",";
    return v;
}

}  // namespace

TEST(TemplateExpansion, Cases)
{
    paneltest::Workspace ws;  // the password key
    // Port "0" expands to nothing: the template "p=${port}" yields "p=".
    TemplateValues port0 = Values("a");
    port0.port = "0";
    // Rows cover the following. Only the exact lowercase names of the eight variables expand.
    // Listed variables are stored when the mode is "aes" and the value is not already stored. ODBC
    // values with special characters are braced with "}" doubled: "Tq;pw}x{y=z" gives
    // "{Tq;pw}}x{y=z}", even when the template already braces them. A trailing blank is braced as
    // well. A host or user that cannot be quoted is refused. .NET values are double-quoted with
    // inner quotes doubled. Values are never expanded a second time.
    const ExpandCase cases[] = {
        {"all eight variables", 'l',
         "Driver={${driver}};Server=${host}${delimiter}${port};Database=${dbname};Uid=${user};Pwd=${userpassword};S=${servicename}",
         {}, "aes", true, Values(kStoredA),
         "Driver={PostgreSQL Unicode};Server=h,5432;Database=db;Uid=u1;Pwd=Yw==;S=svc"},
        {"other names stay as written", 'l', "${windows_driver};${USER};${user_x};$user;${1x}", {}, "aes", true, Values("a"),
         "${windows_driver};${USER};${user_x};$user;${1x}"},
        {"port 0 is empty", 'p', "p=${port}", {}, "aes", true, port0, "p="},
        {"listed password, plain", 'p', "${userpassword}", {"${userpassword}"}, "aes", false, Values("a"), kStoredA},
        {"listed password, already stored", 'p', "${userpassword}", {"${userpassword}"}, "aes", true, Values(kStoredA), kStoredA},
        {"listing in capitals", 'p', "${userpassword}", {"${USERPASSWORD}"}, "aes", false, Values("a"), kStoredA},
        {"mode other than aes", 'p', "${userpassword}", {"${userpassword}"}, "AES", false, Values("a"), "a"},
        {"another listed variable", 'p', "${user}", {"${user}"}, "aes", true, Values(kStoredA, "a"), kStoredA},
        {"password quoted in a connection string", 'l', "Pwd=${userpassword};", {}, "aes", false, Values(kTricky),
         "Pwd={Tq;pw}}x{y=z};"},
        {"password inside braces of the template", 'l', "Pwd={${userpassword}};", {}, "aes", false, Values(kTricky),
         "Pwd={Tq;pw}}x{y=z};"},
        {"password with a blank at its end", 'l', "Pwd=${userpassword};", {}, "aes", false, Values("pw "), "Pwd={pw };"},
        {"a host that would add attributes", 'l', "Server=${host};", {}, "aes", true, Values("a", "u", "h;Database=postgres"),
         nullptr},
        {"a user with a brace", 'l', "Uid=${user};", {}, "aes", true, Values("a", "u}x"), nullptr},
        {"a user with an equals sign needs no quoting", 'l', "Uid=${user};", {}, "aes", true, Values("a", "u=x"), "Uid=u=x;"},
        {".NET password quoted", 'n', "Password=${userpassword}", {}, "aes", false, Values("a;b\"c"), "Password=\"a;b\"\"c\""},
        {".NET host that would add attributes", 'n', "Host=${host}", {}, "aes", true, Values("a", "u", "h;x=y"), nullptr},
        {"values are not expanded again", 'p', "U=${user};H=${host}", {}, "aes", true, Values("a", "${host}"), "U=${host};H=h"},
        {"a plain field takes the value as it is", 'p', "${userpassword}", {}, "aes", true, Values("x;y}"), "x;y}"},
    };
    // The counter gives each row its own type name, "t0", "t1" and so on, so one row's
    // registration never stands in for another's.
    int n = 0;
    for (const ExpandCase& c : cases) {
        std::string type = "t" + std::to_string(n++);
        DbTypeEntry e;
        e.odbc.encrypt_mode = c.mode;
        e.odbc.encrypt_variables = c.encryptVariables;
        e.odbc.connection_param.connection_timeout = 7;
        // The row's field letter picks which member of the entry holds the template; the same
        // letter later picks the member that is read back.
        std::string* dst = c.field == 'p'   ? &e.odbc.connection_param.pwd
                           : c.field == 'l' ? &e.odbc.connection_param.linux_connection_string
                                            : &e.odbc.connection_param.connection_string_for_dotnet;
        *dst = c.tmpl;
        setupkit::db::MergeDbTypes({{type, e}});
        // The flag tells expansion whether the password is already in stored form, so it is not
        // stored a second time.
        auto r = setupkit::db::getOdbcConnectionParam(type, c.passwordEncrypted, c.values);
        if (!c.expected) {
            EXPECT_FALSE(r.Ok()) << c.name;
            // The refusal names the variable, never the value.
            const std::string& bad = c.values.host.size() > 1 ? c.values.host : c.values.user;
            EXPECT_EQ(r.err.Text().find(bad), std::string::npos) << c.name;
            // The error must name the variable in its "${...}" form.
            EXPECT_NE(r.err.Text().find("${"), std::string::npos) << c.name;
            continue;
        }
        ASSERT_TRUE(r.Ok()) << c.name << ": " << r.err.Text();
        const setupkit::db::OdbcConnectionParam& p = r.value.param;
        std::string got = c.field == 'p' ? p.pwd : c.field == 'l' ? p.linux_connection_string : p.connection_string_for_dotnet;
        EXPECT_EQ(got, c.expected) << c.name;
        // The timeout passes through expansion unchanged.
        EXPECT_EQ(p.connection_timeout, 7) << c.name;
    }
    // An unknown type and a type registered with an empty entry both give the "has no ... config"
    // text exactly as written here.
    EXPECT_EQ(setupkit::db::getOdbcConnectionParam("missing", true, Values("a")).err.Text(), "dbtye has no missing config");
    setupkit::db::MergeDbTypes({{"dm", DbTypeEntry{}}});
    EXPECT_EQ(setupkit::db::getOdbcConnectionParam("dm", true, Values("a")).err.Text(), "dbtye has no dm config");
}

namespace {
// The baseline parameters carry an already stored password with its flag set, the new database
// "plm" and the service "orcl".
DBParams Params(const std::string& type)
{
    DBParams p;
    p.DBKind = "business_db";
    p.DBType = type;
    p.ConnectionMode = "ODBC";
    p.Driver = "PostgreSQL Unicode";
    p.Host = "h";
    p.Port = 5432;
    p.ServiceName = "orcl";
    p.User = "u";
    p.Password = kStoredTricky;
    p.PasswordEncryptedFlag = true;
    p.NewDBName = "plm";
    return p;
}
}  // namespace

TEST(GetConnectionCfg, PerDatabaseType)
{
    paneltest::Workspace ws;
    // Init returns an Error, which is false on success, so this asserts that the workspace's types
    // loaded.
    ASSERT_FALSE(setupkit::db::Init());

    auto pg = setupkit::db::GetConnectionCfg(Params("postgres"));
    ASSERT_TRUE(pg.Ok()) << pg.err.Text();
    EXPECT_EQ(pg.value.connection_mode, "ODBC");
    EXPECT_EQ(pg.value.database_type, "PostgreSQL");
    const rdb::ConnectionParam& p = pg.value.connection_param;
    EXPECT_EQ(p.pwd, kStoredTricky);  // stored form passes unchanged
    EXPECT_EQ(p.uid, "u");
    // The Windows string leaves ${windows_driver} unexpanded and carries no credentials, while the
    // Linux string adds Uid and Pwd.
    EXPECT_EQ(p.windows_connection_string, "Driver={${windows_driver}};Server=h;Port=5432;Database=plm;");
    EXPECT_EQ(p.linux_connection_string,
              std::string("Driver={PostgreSQL Unicode};Server=h;Port=5432;Database=plm;Uid=u;Pwd=") + kStoredTricky + ";");
    // These are the PostgreSQL defaults: DSN "PLM", 120-second timeouts, and empty charset,
    // character code and driver.
    EXPECT_EQ(p.dsn, "PLM");
    EXPECT_EQ(p.connection_timeout, 120);
    EXPECT_EQ(p.query_timeout, 120);
    EXPECT_EQ(p.charset, "");
    EXPECT_EQ(p.character_code, "");
    EXPECT_EQ(p.driver, "");

    // A plain password: "pwd" holds its stored form.
    DBParams plain = Params("postgres");
    // With the flag cleared, the password is stored before use. Comparing with the constant
    // requires storing under the fixture key to give the same text each time.
    plain.Password = kTricky;
    plain.PasswordEncryptedFlag = false;
    auto pgPlain = setupkit::db::GetConnectionCfg(plain);
    ASSERT_TRUE(pgPlain.Ok());
    EXPECT_EQ(pgPlain.value.connection_param.pwd, kStoredTricky);

    // SQL Server lists the password variable (in capitals): stored once, not twice.
    DBParams ss = Params("sqlserver");
    ss.Password = kTricky;
    ss.PasswordEncryptedFlag = false;
    ss.Port = 1433;
    auto sql = setupkit::db::GetConnectionCfg(ss);
    ASSERT_TRUE(sql.Ok()) << sql.err.Text();
    EXPECT_EQ(sql.value.database_type, "SQLServer");
    EXPECT_EQ(sql.value.connection_param.pwd, kStoredTricky);
    // Decrypting once gives back the plain password, which could not happen if it had been stored
    // twice.
    EXPECT_TRUE(setupkit::encrypt::Decrypt(sql.value.connection_param.pwd).value == kTricky);
    // SQL Server joins the port with a comma, "h,1433"; port 0 below drops the comma and the port
    // together.
    EXPECT_EQ(sql.value.connection_param.windows_connection_string, "Driver={${windows_driver}};Server=h,1433;Database=plm;");
    ss.Port = 0;
    EXPECT_EQ(setupkit::db::GetConnectionCfg(ss).value.connection_param.windows_connection_string,
              "Driver={${windows_driver}};Server=h;Database=plm;");

    // DM adds the character code "PG_UTF8"; Oracle builds "Dbq=" from host, port and service, here
    // "h:5432/orcl".
    auto dm = setupkit::db::GetConnectionCfg(Params("dm"));
    EXPECT_EQ(dm.value.database_type, "DM");
    EXPECT_EQ(dm.value.connection_param.character_code, "PG_UTF8");
    auto ora = setupkit::db::GetConnectionCfg(Params("oracle"));
    EXPECT_EQ(ora.value.database_type, "ORACLE");
    EXPECT_EQ(ora.value.connection_param.windows_connection_string, "Driver={${windows_driver}};Dbq=h:5432/orcl;");

    // The effective login: a blank NewUser falls back to User.
    DBParams blank = Params("postgres");
    // A NewUser made only of blanks counts as empty, so the login stays User and NewUserPass is
    // not used.
    blank.NewUser = "   ";
    blank.NewUserPass = "ignored";
    EXPECT_EQ(setupkit::db::GetConnectionCfg(blank).value.connection_param.uid, "u");
    DBParams nu = Params("postgres");
    nu.NewUser = "plmnew";
    nu.NewUserPass = "a";
    nu.NewUserPasswordEncryptedFlag = false;
    auto withNew = setupkit::db::GetConnectionCfg(nu);
    EXPECT_EQ(withNew.value.connection_param.uid, "plmnew");
    // The new user's plain password "a" comes out in its stored form because its flag is false.
    EXPECT_EQ(withNew.value.connection_param.pwd, kStoredA);

    // Type names are matched case-sensitively, so "POSTGRES" has no creator.
    auto upper = setupkit::db::GetConnectionCfg(Params("POSTGRES"));
    EXPECT_EQ(upper.err.Text(), "dbtype [POSTGRES] creator not implemented");
    // No record holds the password in plain.
    EXPECT_EQ(ws.Logs().find(kTricky), std::string::npos);
}

TEST(GetConnectionCfg, QuotedPasswordConnectsToTheRightDatabase)
{
    paneltest::Workspace ws;
    ASSERT_FALSE(setupkit::db::Init());
    // The role name gets a random suffix so runs sharing one server do not collide.
    testsupport::PgDatabase db;
    std::string role = "pwq_" + testsupport::RandomSuffix(8);
    // Unquoted, this password would end the attribute and pick another database.
    std::string password = "Pw}9;Database=postgres;{" + testsupport::RandomSuffix(6);
    db.Admin().Exec("CREATE ROLE " + role + " LOGIN PASSWORD '" + password + "'");
    db.Admin().Exec("GRANT CONNECT ON DATABASE " + db.Name() + " TO " + role);

    DBParams p;
    p.DBType = "postgres";
    p.ConnectionMode = "ODBC";
    p.Driver = testsupport::GetPgServer().odbcDriver;
    p.Host = db.Host();
    p.Port = db.Port();
    p.User = role;
    p.Password = password;
    // The password is given in plain form with its flag cleared, so GetConnectionCfg performs the
    // same storing and quoting as in a real setup.
    p.PasswordEncryptedFlag = false;
    p.NewDBName = db.Name();
    auto cfg = setupkit::db::GetConnectionCfg(p);
    ASSERT_TRUE(cfg.Ok()) << cfg.err.Text();
    {
        // The session lives in its own block, so it is closed before the role loses its grant and
        // is dropped.
        testsupport::OdbcSession s(cfg.value.connection_param.linux_connection_string);
        EXPECT_EQ(s.Scalar("SELECT current_user"), role);
        // A mis-quoted password would either fail to log in or, through its embedded
        // "Database=postgres", open the wrong database; checking current_database rules out the
        // second case.
        EXPECT_EQ(s.Scalar("SELECT current_database()"), db.Name());
    }
    // The grant is revoked first because PostgreSQL refuses to drop a role that still holds
    // privileges.
    db.Admin().Exec("REVOKE CONNECT ON DATABASE " + db.Name() + " FROM " + role);
    db.Admin().Exec("DROP ROLE " + role);
}
