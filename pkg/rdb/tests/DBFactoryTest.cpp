/*
 * Tests the connection-string builder, the driver-name and variable substitution, and DBFactory
 * wrappers with their transactions; the database tests run against a temporary PostgreSQL
 * database. Captured collects every log line so a test can check that no password reaches the log.
 * Cfg and Linux build configurations field by field, and TargetCfg fills a driver template for the
 * test server. Expected strings and error codes are compared exactly.
 */
#include "pkg/rdb/ConnectionConfig.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/rdb/DBFactory.h"

#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <mutex>
#include <regex>

using testsupport::PgDatabase;

namespace {

// A logger whose records the test can read.
struct Captured {
    // write appends each line under m, and the tests search text afterwards for secrets.
    std::mutex m;
    std::string text;
    logging::LoggerPtr logger;
    Captured()
    {
        logging::Logger::Options o;
        o.write = [this](std::string_view line) {
            std::lock_guard<std::mutex> l(m);
            text.append(line).append("\n");
        };
        o.flush = [] {};
        o.clock = [] { return std::chrono::system_clock::now(); };
        logger = std::make_shared<logging::Logger>(o);
    }
};

rdb::ConnectionConfig Cfg(const std::string& mode, const std::string& type, const std::string& dsn,
                          const std::string& windows, const std::string& uid, const std::string& pwd)
{
    rdb::ConnectionConfig c;
    c.connection_mode = mode;
    c.database_type = type;
    c.connection_param.dsn = dsn;
    c.connection_param.windows_connection_string = windows;
    c.connection_param.uid = uid;
    c.connection_param.pwd = pwd;
    return c;
}

// The configuration with the linux connection string "Driver={L};Server=l".
rdb::ConnectionConfig Linux(rdb::ConnectionConfig c)
{
    c.connection_param.linux_connection_string = "Driver={L};Server=l";
    return c;
}

// The business database of the test as an installation describes it: a driver
// template filled in just before opening.
rdb::ConnectionConfig TargetCfg(const PgDatabase& pg, const std::string& password)
{
    // The windows string carries the ${windows_driver} template, which SetDatabaseDriver replaces
    // with the test server's ODBC driver name.
    rdb::ConnectionConfig c = Cfg("ODBC", "PostgreSQL", "PLM",
                                  "Driver={${windows_driver}};Server=" + pg.Host() + ";Port=" + std::to_string(pg.Port()) +
                                      ";Database=" + pg.Name(),
                                  pg.TargetUser(), password);
    rdb::SetDatabaseDriver(&c, testsupport::GetPgServer().odbcDriver);
    return c;
}

}  // namespace

TEST(ConnectionString, FormsAndRefusals)
{
    Captured log;
    // The dsn form appends uid and pwd, with MaxVarCharSize=0 only for PostgreSQL. The mode
    // matches without regard to case. The windows string wins over the dsn and over the linux one.
    // A value holding ";" or "}" is wrapped in braces with "}" doubled, so "a;b}c={d" gives
    // "{a;b}}c={d}". Edge blanks are quoted; a lone "=" is not.
    struct Case {
        const char* name;
        rdb::ConnectionConfig cfg;
        const char* expected;  // nullptr: refused
    } cases[] = {
        {"dsn form, postgres suffix", Cfg("ODBC", "PostgreSQL", "PLM", "", "u", "p"), "dsn=PLM;uid=u;pwd=p;MaxVarCharSize=0"},
        {"dsn form, other type", Cfg("odbc", "SQLServer", "PLM", "", "u", "p"), "dsn=PLM;uid=u;pwd=p"},
        {"windows string wins", Cfg("Odbc", "PostgreSQL", "PLM", "Driver={X};Server=h", "u", "p"),
         "Driver={X};Server=h;uid=u;pwd=p"},
        {"the linux string stands in for an empty windows one", Linux(Cfg("ODBC", "PostgreSQL", "PLM", "", "u", "p")),
         "Driver={L};Server=l;uid=u;pwd=p"},
        {"the windows string wins over the linux one", Linux(Cfg("ODBC", "PostgreSQL", "PLM", "Driver={X}", "u", "p")),
         "Driver={X};uid=u;pwd=p"},
        {"values that would add attributes are quoted", Cfg("ODBC", "SQLServer", "", "Driver={X}", "u", "a;b}c={d"),
         "Driver={X};uid=u;pwd={a;b}}c={d}"},
        {"edge blanks are quoted, an equals sign is not", Cfg("ODBC", "SQLServer", "", "Driver={X}", "u\t", "a=b"),
         "Driver={X};uid={u\t};pwd=a=b"},
        {"no password", Cfg("ODBC", "PostgreSQL", "PLM", "", "u", ""), nullptr},
        {"windows string without user", Cfg("ODBC", "PostgreSQL", "PLM", "Driver={X}", "", "p"), nullptr},
        {"other mode", Cfg("JDBC", "PostgreSQL", "PLM", "", "u", "p"), nullptr},
    };
    // Every refused configuration, whatever its reason, must give the same coded configuration
    // error.
    for (auto& c : cases) {
        auto r = rdb::createConnectionString(c.cfg, *log.logger);
        if (c.expected) {
            EXPECT_FALSE(r.err) << c.name;
            EXPECT_EQ(r.value, c.expected) << c.name;
        } else {
            ASSERT_TRUE(r.err) << c.name;
            ASSERT_NE(r.err.AsKEL(), nullptr);
            EXPECT_EQ(r.err.AsKEL()->Code, 0xa4c000b5u);
            EXPECT_EQ(r.err.Text(), "<Msg:Connection config error, Code:0xA4C000B5, Level:1, Scope:0>");
        }
    }
    // charset and character_code are appended after the credentials; the captured log must not
    // contain "pwd" anywhere.
    rdb::ConnectionConfig charset = Cfg("ODBC", "DM", "PLM", "", "u", "p");
    charset.connection_param.charset = "UTF8";
    charset.connection_param.character_code = "PG_UTF8";
    EXPECT_EQ(rdb::createConnectionString(charset, *log.logger).value, "dsn=PLM;uid=u;pwd=p;charset=UTF8;character_code=PG_UTF8");
    EXPECT_EQ(log.text.find("pwd"), std::string::npos);
}

TEST(ConnectionString, DriverNameAndVariables)
{
    // The template appears twice, and ${host} is not a driver variable, so it must survive
    // substitution unchanged.
    rdb::ConnectionConfig c = Cfg("ODBC", "SQLServer", "", "Driver={${windows_driver}};Server=${host};X=${windows_driver}", "u", "p");
    rdb::ConnectionConfig same = c;
    // With no name passed and no driver of its own, the configuration is left as it was.
    rdb::SetDatabaseDriver(&same, "");
    EXPECT_EQ(same.connection_param.windows_connection_string, c.connection_param.windows_connection_string);
    c.connection_param.driver = "Own Driver";
    rdb::ConnectionConfig own = c;
    // The configuration's own driver fills in for an empty argument, replacing every
    // ${windows_driver}.
    rdb::SetDatabaseDriver(&own, "");
    EXPECT_EQ(own.connection_param.windows_connection_string, "Driver={Own Driver};Server=${host};X=Own Driver");
    c.connection_param.linux_connection_string = "Driver={${windows_driver}};Server=h";
    // A non-empty argument wins over the configuration's own driver and fills the linux string as
    // well.
    rdb::SetDatabaseDriver(&c, "FreeTDS");
    EXPECT_EQ(c.connection_param.windows_connection_string, "Driver={FreeTDS};Server=${host};X=FreeTDS");
    EXPECT_EQ(c.connection_param.linux_connection_string, "Driver={FreeTDS};Server=h");
    rdb::SetDatabaseDriver(nullptr, "FreeTDS");  // absent configuration: nothing happens

    // A variable name runs to the first "}": "${a}" gives 1, the unknown "${b}" stays, "${a${b}"
    // looks up "a${b" and gives 2, and "$c" without braces is not a variable.
    EXPECT_EQ(rdb::expandVariable("${a}-${b}-${a${b}-$c", {{"a", "1"}, {"a${b", "2"}}), "1-${b}-2-$c");
}

TEST(DBFactory, WrapperTransactionsOnTheConfigurationDatabase)
{
    PgDatabase pg;
    pg.Target().Exec("CREATE TABLE t (x int)");
    Captured log;
    // The factory built for the configuration database is also the one ConfigdDBFactory returns.
    auto factory = rdb::CreateDBFactoryForConfigd(TargetCfg(pg, pg.TargetPassword()), log.logger);
    EXPECT_EQ(rdb::ConfigdDBFactory(), factory);
    // Type lookup accepts "CONFIG_DB" in upper case, but taking a wrapper needs the name as
    // registered.
    EXPECT_TRUE(factory->IsExist("config_db"));
    EXPECT_FALSE(factory->IsExist("business_db"));
    EXPECT_EQ(factory->GetDBType("CONFIG_DB").value, "PostgreSQL");
    EXPECT_TRUE(factory->GetDBWrapper("CONFIG_DB").err);

    auto w = factory->GetDBWrapper("config_db");
    ASSERT_FALSE(w.err) << w.err.Text();
    rdb::DBWrapper& wrapper = *w.value;
    auto id = wrapper.BeginTx();
    ASSERT_FALSE(id.err);
    // A new transaction id is a random version-4 UUID in lower-case hexadecimal.
    EXPECT_TRUE(std::regex_match(id.value, std::regex("[0-9a-f]{8}-[0-9a-f]{4}-4[0-9a-f]{3}-[89ab][0-9a-f]{3}-[0-9a-f]{12}")));
    // A second BeginTx while one is open succeeds with an empty id and keeps the first TxId.
    auto again = wrapper.BeginTx();
    EXPECT_FALSE(again.err);
    EXPECT_EQ(again.value, "");
    EXPECT_EQ(wrapper.TxId, id.value);
    ASSERT_FALSE(wrapper.GetConner().ExecContext("INSERT INTO t VALUES (?)", {1}).err);

    struct Misuse {
        const char* name;
        errorhandler::Error err;
        uint32_t code;
    };
    Misuse commitEmpty{"commit with empty id", wrapper.CommitTx(""), 0xa4081008};
    // The commit with an empty id failed without ending the transaction, since this rollback by id
    // still succeeds.
    ASSERT_FALSE(wrapper.RollbackTx(id.value));
    Misuse none{"rollback with nothing open", wrapper.RollbackTx("x"), 0xa4081007};
    rdb::DBWrapper empty;
    Misuse noConn{"begin without connection", empty.BeginTx().err, 0xa4081006};
    for (const auto& m : {commitEmpty, none, noConn}) {
        ASSERT_NE(m.err.AsKEL(), nullptr) << m.name;
        EXPECT_EQ(m.err.AsKEL()->Code, m.code) << m.name;
    }
    // Row 1 was rolled back, so the table is still empty.
    EXPECT_EQ(pg.Target().Scalar("SELECT count(*) FROM t"), "0");

    // Committed work stays; an open transaction is rolled back by Destruct.
    auto id2 = wrapper.BeginTx().value;
    wrapper.GetConner().ExecContext("INSERT INTO t VALUES (2)");
    ASSERT_FALSE(wrapper.CommitTx(id2));
    EXPECT_TRUE(wrapper.TxId.empty());
    wrapper.BeginTx();
    wrapper.GetConner().ExecContext("INSERT INTO t VALUES (3)");
    // Destruct rolls back the open transaction holding row 3 and drops the connection, leaving
    // only the committed row 2.
    ASSERT_FALSE(wrapper.Destruct());
    EXPECT_FALSE(wrapper.Conn);
    EXPECT_EQ(pg.Target().Scalar("SELECT string_agg(x::text, ',') FROM t"), "2");

    // A second wrapper works over the same kind's handle.
    auto w2 = factory->GetDBWrapper("config_db");
    ASSERT_FALSE(w2.err);
    // The second wrapper sees only row 2, read by column name through QueryRowContext.
    EXPECT_EQ(w2.value->GetConner().QueryRowContext("SELECT count(*) AS n FROM t").GetString("n"), "1");
}

TEST(DBFactory, AWrongPasswordShowsWhenAConnectionIsTakenAndIsNeverLogged)
{
    PgDatabase pg;
    Captured log;
    // The password holds ";" and "}" so it goes through quoting, and a random suffix so a search
    // for it cannot match other text.
    const std::string wrong = "Wr0ng;pass}" + testsupport::RandomSuffix(6);
    rdb::DBFactory factory(log.logger);
    // Before any configuration is added, the kind is unknown.
    EXPECT_TRUE(factory.GetDBWrapper("business_db").err);
    factory.AddConnectionString("business_db", rdb::ToJSON(TargetCfg(pg, wrong)));
    auto w = factory.GetDBWrapper("business_db");
    // The failure surfaces as the wrapper is taken, carrying the driver's message but not the
    // password.
    ASSERT_TRUE(w.err);
    EXPECT_NE(w.err.Text().find("password authentication failed"), std::string::npos) << w.err.Text();
    EXPECT_NE(log.text.find("db.Conn failed"), std::string::npos);
    EXPECT_EQ(log.text.find(wrong), std::string::npos);
    EXPECT_EQ(w.err.Text().find(wrong), std::string::npos);

    rdb::DBFactory fresh(log.logger);
    // Malformed JSON that embeds the password must fail without echoing the raw text into the
    // error or the log.
    fresh.AddConnectionString("business_db", "{not json " + wrong);
    auto bad = fresh.GetDBWrapper("business_db");
    ASSERT_TRUE(bad.err);
    EXPECT_EQ(bad.err.Text().find(wrong), std::string::npos);
    EXPECT_EQ(log.text.find(wrong), std::string::npos);
}
