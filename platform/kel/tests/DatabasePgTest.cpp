// Database access on the real PostgreSQL (psqlODBC).
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"

#include "testsupport/Env.h"
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Each test gets a manager set to the installation's ODBC driver, one connection as the target
// user, and that connection's transaction, held in tx for the whole test.
class PgConnectionTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::PgServer server = testsupport::GetPgServer();
        mgr.SetDatabaseDriver(server.odbcDriver);
        conn = mgr.CreateConnection(Config(db.TargetUser(), db.TargetPassword()));
        ASSERT_TRUE(conn);
        ASSERT_FALSE(conn->GetTransaction(tx).Failed());
    }

    // The "db_cfg" form the panel sends: a Windows connection string with the driver placeholder.
    DBConnectionConfig Config(const std::string& user, const std::string& password)
    {
        // uid and pwd are not in the JSON and are filled in afterwards. Only the Windows string is
        // given, with the driver placeholder the manager's driver replaces.
        DBConnectionConfig c = DBConnectionConfig::FromJson(R"({
            "connection_mode": "ODBC",
            "connection_param": {
                "windows_connection_string": "Driver={${windows_driver}};Server=)" + db.Host() + ";Port=" +
                                                            std::to_string(db.Port()) + ";Database=" + db.Name() + R"(;",
                "linux_connection_string": "", "connection_timeout": 120, "dsn": "PLM", "query_timeout": 120,
                "charset": "", "character_code": "", "driver": ""
            },
            "database_type": "PostgreSQL"})");
        c.uid = user;
        c.pwd = password;
        return c;
    }

    // Rows of a table as another session sees them (what is durable).
    std::string CountSeenByOthers(const std::string& table)
    {
        // Admin is a separate session, so it counts only committed rows; "?" stands for no value.
        return db.Admin().Scalar("select count(*) from " + table).value_or("?");
    }

    void Exec(const std::string& sql)
    {
        // A new wrapper on the shared connection, so the statement runs inside whatever
        // transaction is open on conn.
        CDatabaseWrapper w(conn);
        w.InitializeSQL(sql);
        w.ExecuteSQL();
    }

    testsupport::PgDatabase db;
    CDatabaseMgr mgr;
    std::shared_ptr<CDBConnection> conn;
    std::shared_ptr<CDBTransaction> tx;
};

TEST_F(PgConnectionTest, OpensFromDbCfgWithTheInstallationDriverAndReportsItsKind)
{
    EXPECT_EQ(conn->GetDatabaseType(), DBTYPE_POSTGRESQL);
    EXPECT_EQ(conn->GetDatabaseTypeName(), "PostgreSQL");
    EXPECT_EQ(CDatabaseMgr::ParseDBType(conn->GetDatabaseTypeName()), DBTYPE_POSTGRESQL);

    CDatabaseWrapper w(conn);
    w.InitializeSQL("select current_user as who, current_database() as db");
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    EXPECT_EQ(rs.GetStringField("who"), db.TargetUser());
    EXPECT_EQ(rs.GetStringField("db"), db.Name());

    // The same transaction object while it is held.
    std::shared_ptr<CDBTransaction> again;
    ASSERT_FALSE(conn->GetTransaction(again).Failed());
    // Compares shared_ptr identity: while tx holds the transaction, the connection hands out the
    // same object.
    EXPECT_EQ(again, tx);
}

TEST_F(PgConnectionTest, OpensFromTheDbCfgObjectOfTheUpgradeContext)
{
    // The migration state hands the "db_cfg" member over as a JSON object; its members
    // are found without regard to case and the integer timeouts are accepted.
    CJsonObject context;
    // Member names and values come in mixed case, with "odbc" and "postgres". The type name is
    // reported as given, while the type itself is recognised.
    context.CreateFrom(R"({"DB_CFG": {"Connection_Mode": "odbc", "database_type": "postgres", "connection_param": {
        "windows_connection_string": "Driver={${Windows_Driver}};Server=)" + db.Host() + ";Port=" + std::to_string(db.Port()) +
                       ";Database=" + db.Name() + R"(;", "connection_timeout": 120, "query_timeout": 120, "uid": ")" +
                       db.LegacyUser() + R"(", "pwd": ")" + db.LegacyPassword() + R"("}}})");
    std::shared_ptr<CJsonObject> dbCfg = GetJsonObject(context, "db_cfg");
    std::shared_ptr<CDBConnection> legacy = mgr.CreateConnection(*dbCfg);
    EXPECT_EQ(legacy->GetDatabaseType(), DBTYPE_POSTGRESQL);
    EXPECT_EQ(legacy->GetDatabaseTypeName(), "postgres");
    CDatabaseWrapper w(legacy);
    w.InitializeSQL("select current_user");
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetStringFieldByIndex(0), db.LegacyUser());
}

TEST_F(PgConnectionTest, ConnectionsHandOutTheManagersPropertyTypes)
{
    // The types are set on the manager before the connection is created; lookups are
    // case-sensitive, so "Money" is not found.
    auto types = std::make_shared<CPropertyTypeConfig>();
    types->AddPropertyType("money", "int64");
    mgr.SetPropertyTypeConfig(types);
    std::shared_ptr<CDBConnection> other = mgr.CreateConnection(Config(db.TargetUser(), db.TargetPassword()));
    auto item = other->GetPropertyTypeConfig()->FindPropertyTypeConfig("money");
    ASSERT_TRUE(item);
    EXPECT_EQ(item->base_type, "int64");
    EXPECT_FALSE(other->GetPropertyTypeConfig()->FindPropertyTypeConfig("Money"));
}

TEST_F(PgConnectionTest, PasswordWithConnectionStringSeparatorsStaysOnePassword)
{
    // Quoting keeps a password such as "a;Database=postgres" from adding keys to the string.
    const std::string role = db.Name() + "_odd";
    // The password holds ';', '{' and '}'. Connecting to the test database rather than to postgres
    // shows that it was passed as one value.
    const std::string password = "Pw;Database=postgres;x}y{z";
    db.Admin().Exec("CREATE ROLE " + role + " LOGIN PASSWORD 'Pw;Database=postgres;x}y{z'");
    db.Admin().Exec("GRANT CONNECT ON DATABASE " + db.Name() + " TO " + role);
    {
        std::shared_ptr<CDBConnection> c = mgr.CreateConnection(Config(role, password));
        CDatabaseWrapper w(c);
        w.InitializeSQL("select current_database()");
        EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetStringFieldByIndex(0), db.Name());
    }
    db.Admin().Exec("DROP OWNED BY " + role);
    db.Admin().Exec("DROP ROLE " + role);
}

TEST_F(PgConnectionTest, RefusedLoginThrowsTheDriversMessageWithoutThePassword)
{
    // A random wrong password makes its absence from the message meaningful.
    const std::string wrong = "Wrong_" + testsupport::RandomSuffix(8);
    try {
        mgr.CreateConnection(Config(db.TargetUser(), wrong));
        FAIL() << "the login was accepted";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELCode::DatabaseError);
        EXPECT_NE(e.GetDescription().find("password authentication failed"), std::string::npos) << e.GetDescription();
        EXPECT_EQ(e.GetDescription().find(wrong), std::string::npos);
    }
}

TEST_F(PgConnectionTest, OneStatementTakesThousandsOfValuesOfEveryKind)
{
    // Multi-row statements: past about a thousand date markers the driver once
    // garbled their type cast; NULL and floating values bind as well.
    Exec("create table t_many (stamp timestamp, real8 double precision, note varchar(32), nothing bigint)");
    std::string sql = "insert into t_many (stamp, real8, note, nothing) values ";
    std::vector<DBParameter> parameters;
    const double stamp = CDBVariantHelper::StringToDate("2024-03-05 14:07:09");
    // 1200 rows of 4 markers each make 4800 parameters. Each row's stamp is one day later, so the
    // maximum is 1199 days after 2024-03-05, which is 2027-06-17. real8 sums to 1199*1200/2 +
    // 1200*0.25 = 719700, and count(nothing) is 0 because every value is NULL.
    for (int row = 0; row < 1200; ++row) {
        sql += row ? ", (?, ?, ?, ?)" : "(?, ?, ?, ?)";
        // Labels repeat on every row; only position decides which marker a value fills.
        parameters.push_back({"@STAMP", DBVariantValue::Date(stamp + row)});
        parameters.push_back({"@REAL", DBVariantValue(row + 0.25)});
        parameters.push_back({"@NOTE", DBVariantValue(row % 2 ? std::string("ä-") + std::to_string(row) : std::to_string(row))});
        parameters.push_back({"@NOTHING", DBVariantValue()});
    }
    conn->Execute(sql, parameters, false);
    EXPECT_EQ(db.Admin().Scalar("select count(*) || '|' || count(nothing) || '|' || max(stamp) || '|' || sum(real8) || '|' || "
                                "max(note) from t_many"),
              "1200|0|2027-06-17 14:07:09|719700|ä-999");
}

TEST_F(PgConnectionTest, ParametersBindByPositionAndRoundTripThroughATable)
{
    Exec("create table t_bind (label varchar(200), body text, doc jsonb, n32 integer, n64 bigint, day date, stamp timestamp)");
    const std::string unicode = "零件-Ärger-🚀";
    const std::string hostile = "O'Brien'); drop table t_bind; --";
    const std::string longText(10000, 'x');
    const double day = CDBVariantHelper::StringToDate("2024-02-29");
    const double stamp = CDBVariantHelper::StringToDate("2024-02-29 13:14:15.250");

    CDatabaseWrapper w(conn);
    w.InitializeSQL("insert into t_bind (label, body, doc, n32, n64, day, stamp) values (?, ?, ?, ?, ?, ?, ?)");
    // The labels are not in marker order: only the order of the calls binds.
    w.AddParameter("@Z", unicode);
    w.AddParameter("@A", longText);
    w.AddParameter("@DOC", std::string(R"({"name": "bolt", "n": 1})"));
    // INT32_MIN is written as -2147483647 - 1 because 2147483648 does not fit in an int literal.
    w.AddParameter("@N32", int32_t(-2147483647 - 1));
    w.AddOBJIDParameter("@OBJ_ID", int64_t(9007199254740991));
    w.AddDateParameter("@DAY", day);
    w.AddDateParameter("@STAMP", stamp);
    w.ExecuteSQL();
    // The same wrapper runs again with a new text and parameters.
    w.InitializeSQL("insert into t_bind (label, n32, n64) values (?, ?, ?)");
    w.AddParameter("label", hostile);
    w.AddParameter("n32", int32_t(7));
    w.AddParameter("n64", int64_t(1) << 40);
    w.ExecuteSQL();

    // n64 here matches only the first row inserted.
    w.InitializeSQL("select label, body, doc->>'name' as doc_name, n32, n64, day, stamp from t_bind where n64 = ?");
    w.AddOBJIDParameter("@OBJ_ID", int64_t(9007199254740991));
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetStringField("label"), unicode);
    EXPECT_EQ(rs.GetStringField("body"), longText);
    EXPECT_EQ(rs.GetStringField("doc_name"), "bolt");
    EXPECT_EQ(rs.GetInt32Field("n32"), -2147483647 - 1);
    EXPECT_EQ(rs.GetInt64Field("n64"), 9007199254740991);
    EXPECT_DOUBLE_EQ(rs.GetDateField("day"), day);
    EXPECT_DOUBLE_EQ(rs.GetDateTimeField("stamp"), stamp);
    // Read as a string, the timestamp keeps its milliseconds.
    EXPECT_EQ(rs.GetStringField("stamp"), "2024-02-29 13:14:15.250");

    w.InitializeSQL("select label, n32 from t_bind where label = ? and n64 = ?");
    // The hostile text finds its row as an ordinary value, and the table it names is still there.
    w.AddParameter("label", hostile);
    w.AddParameter("n64", int64_t(1) << 40);
    CRecordsetWrapper hostileRow(w.ExecuteSQLResult());
    ASSERT_EQ(hostileRow.GetRecordCount(), 1);
    EXPECT_EQ(hostileRow.GetInt32Field("n32"), 7);

    // Date parameters in a range, as the workflow queries bind them.
    w.InitializeSQL("select count(*) from t_bind where stamp between ? and ?");
    w.AddDateParameter("creationdate", CDBVariantHelper::StringToDate("2024-02-29 13:14:15.250"));
    w.AddDateParameter("creationdate", CDBVariantHelper::StringToDate("2024-03-01"));
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetInt64FieldByIndex(0), 1);
    w.InitializeSQL("select count(*) from t_bind where stamp between ? and ?");
    w.AddDateParameter("creationdate", CDBVariantHelper::StringToDate("2024-02-29 13:14:15.251"));
    w.AddDateParameter("creationdate", CDBVariantHelper::StringToDate("2024-03-01"));
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetInt64FieldByIndex(0), 0);

    EXPECT_EQ(db.Admin().Scalar("select count(*) from t_bind"), "2");
}

TEST_F(PgConnectionTest, ColumnsAreFoundWithoutRegardToCaseAndByIndex)
{
    CDatabaseWrapper w(conn);
    // PostgreSQL folds the unquoted OBJ_ID to lower case, while the quoted "Name" and "TWICE" keep
    // their case. Every lookup below still matches.
    w.InitializeSQL("select g as OBJ_ID, 'n' || g as \"Name\", g * 2 as \"TWICE\" from generate_series(1, 5) g order by g");
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    EXPECT_EQ(rs.GetRecordCount(), 5);
    EXPECT_FALSE(rs.IsEmpty());
    std::vector<int64_t> ids;
    for (; !rs.IsEof(); rs.MoveNext()) {
        ids.push_back(rs.GetInt64Field("obj_id"));
        EXPECT_EQ(rs.GetStringField("NAME"), "n" + std::to_string(ids.back()));
        EXPECT_EQ(rs.GetStringField("name"), rs.GetStringFieldByIndex(1));
        EXPECT_EQ(rs.GetInt32Field("twice"), rs.GetInt32FieldByIndex(2));
        EXPECT_EQ(rs.GetInt64FieldByIndex(0), ids.back());
    }
    EXPECT_EQ(ids, (std::vector<int64_t>{1, 2, 3, 4, 5}));
    // Reading after MoveNext has passed the last row throws.
    EXPECT_THROW(rs.GetInt64Field("obj_id"), CKELException);  // past the last row

    // Running the statement again gives a fresh recordset at the first row; an unknown column
    // name, or index 3 of three columns, throws.
    CRecordsetWrapper again(w.ExecuteSQLResult());
    EXPECT_THROW(again.GetInt64Field("missing_column"), CKELException);
    EXPECT_THROW(again.GetInt64FieldByIndex(3), CKELException);

    w.InitializeSQL("select 1 as a where false");
    CRecordsetWrapper empty(w.ExecuteSQLResult());
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_TRUE(empty.IsEof());
    EXPECT_EQ(empty.GetRecordCount(), 0);
}

TEST_F(PgConnectionTest, RefusedStatementThrowsTheDriversMessage)
{
    CDatabaseWrapper w(conn);
    w.InitializeSQL("select * from x");
    try {
        w.ExecuteSQLResult();
        FAIL() << "the statement was accepted";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELCode::DatabaseError);
        // The message is the SQLSTATE in brackets followed by the server's text.
        EXPECT_EQ(e.GetDescription(), "[42P01] ERROR: relation \"x\" does not exist");
    }
    // A failure in a later statement of a multi-statement text is not lost.
    w.InitializeSQL("create table t_ok (a int); insert into t_ok values (1); insert into t_ok values ('not a number')");
    try {
        w.ExecuteSQL();
        FAIL() << "the text was accepted";
    } catch (const CKELException& e) {
        EXPECT_NE(e.GetDescription().find("[22P02]"), std::string::npos) << e.GetDescription();
    }
    // The connection stays usable.
    w.InitializeSQL("select 1");
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetInt32FieldByIndex(0), 1);
}

TEST_F(PgConnectionTest, MultiStatementTextRunsAsOneText)
{
    CDatabaseWrapper w(conn);
    // Markers are numbered across the whole text: 40 and 2 give a total of 42 over 2 rows.
    w.InitializeSQL("create table t_multi (a int); insert into t_multi values (?); insert into t_multi values (?); "
                    "select sum(a) as total, count(*) as cnt from t_multi;");
    w.AddParameter("@first", int32_t(40));
    w.AddParameter("@second", int32_t(2));
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    EXPECT_EQ(rs.GetInt64Field("TOTAL"), 42);
    EXPECT_EQ(rs.GetInt64Field("cnt"), 2);

    // Of several results, the first one with columns is the answer.
    w.InitializeSQL("insert into t_multi values (0); select 'first' as which; select 'second' as which");
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetStringField("which"), "first");

    // The update turns 40, 2, 0 into 41, 3, 1. The delete removes 3, leaving a sum of 42.
    w.InitializeSQL("update t_multi set a = a + 1; delete from t_multi where a = 3;");
    w.ExecuteSQL();
    EXPECT_EQ(db.Admin().Scalar("select sum(a) from t_multi"), "42");
}

TEST_F(PgConnectionTest, NullsReadAsEmptyValuesAndEmptyTextIsNotNull)
{
    // NULL reads as empty text, zero or 0.0 through every getter, while a bound empty string stays
    // '' rather than NULL.
    Exec("create table t_null (s varchar(10), n bigint, d timestamp, b boolean, e varchar(10))");
    CDatabaseWrapper w(conn);
    w.InitializeSQL("insert into t_null (s, n, d, b, e) values (NULL, NULL, NULL, NULL, ?)");
    w.AddParameter("e", std::string());
    w.ExecuteSQL();
    w.InitializeSQL("select s, n, d, b, e, e is null as e_null from t_null");
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    ASSERT_EQ(rs.GetRecordCount(), 1);
    EXPECT_EQ(rs.GetStringField("s"), "");
    EXPECT_EQ(rs.GetInt64Field("n"), 0);
    EXPECT_EQ(rs.GetInt32Field("n"), 0);
    EXPECT_EQ(rs.GetDateTimeField("d"), 0.0);
    EXPECT_EQ(rs.GetDateField("d"), 0.0);
    for (const char* column : {"s", "n", "d", "b"}) {
        std::shared_ptr<DBVariantValue> v = rs.GetField(column);
        EXPECT_TRUE(v->IsNull()) << column;
        EXPECT_FALSE(CDBVariantHelper::VariantToBool(v)) << column;
        EXPECT_EQ(CDBVariantHelper::VariantToString(v), "") << column;
        EXPECT_EQ(CDBVariantHelper::VariantToInt64(v), 0) << column;
    }
    EXPECT_FALSE(rs.GetField("e")->IsNull());
    EXPECT_FALSE(CDBVariantHelper::VariantToBool(rs.GetField("e_null")));
}

TEST_F(PgConnectionTest, ColumnTypesReadAsTheirVariants)
{
    Exec("create table t_types (b boolean, money numeric(10,2), big numeric(12), r real, small smallint, bytes bytea, "
         "day date)");
    Exec("insert into t_types values (true, 1.25, 123456789012, 1.5, -7, '\\x00ff41'::bytea, '1899-12-29')");
    CDatabaseWrapper w(conn);
    w.InitializeSQL("select * from t_types");
    CRecordsetWrapper rs(w.ExecuteSQLResult());
    EXPECT_TRUE(CDBVariantHelper::VariantToBool(rs.GetField("b")));
    EXPECT_DOUBLE_EQ(CDBVariantHelper::VariantToDouble(rs.GetField("money")), 1.25);
    // 1.25 cannot become an int64 exactly and throws. The integral numeric(12) value reads as
    // int64 but is too large for int32.
    EXPECT_THROW(CDBVariantHelper::VariantToInt64(rs.GetField("money")), CKELException);  // no silent truncation
    EXPECT_EQ(CDBVariantHelper::VariantToInt64(rs.GetField("big")), 123456789012);
    EXPECT_EQ(rs.GetInt64Field("big"), 123456789012);
    EXPECT_THROW(rs.GetInt32Field("big"), CKELException);
    EXPECT_DOUBLE_EQ(CDBVariantHelper::VariantToDouble(rs.GetField("r")), 1.5);
    EXPECT_EQ(rs.GetInt16Field("small"), -7);
    EXPECT_EQ(rs.GetField("bytes")->vt, DBVT_BINARY);
    // bytea reads as binary with all three bytes, the NUL included.
    EXPECT_EQ(rs.GetField("bytes")->strVal, std::string("\x00\xff\x41", 3));
    // Dates read as day counts with 1899-12-30 as zero, so the day before reads -1.0.
    EXPECT_EQ(rs.GetDateField("day"), -1.0);
}

TEST_F(PgConnectionTest, GuardDestroyedWithoutCommitLeavesNoRow)
{
    Exec("create table t_tx (a int)");
    {
        // While the guard is open, other sessions see nothing; destroying it uncommitted rolls
        // back.
        CTransaction guard(tx);
        ASSERT_FALSE(guard.BeginTrans().Failed());
        Exec("insert into t_tx values (1)");
        EXPECT_EQ(CountSeenByOthers("t_tx"), "0");
    }
    EXPECT_EQ(CountSeenByOthers("t_tx"), "0");
    try {
        CTransaction guard(tx);
        guard.BeginTrans();
        Exec("insert into t_tx values (2)");
        // The exception unwinds the guard, which rolls back and brings the depth back to 0.
        Exec("insert into t_tx values ('x')");  // refused: the exception leaves the guard's scope
        FAIL() << "the statement was accepted";
    } catch (const CKELException&) {
    }
    EXPECT_EQ(CountSeenByOthers("t_tx"), "0");
    EXPECT_EQ(tx->GetDepth(), 0);

    CTransaction guard(tx);
    ASSERT_FALSE(guard.BeginTrans().Failed());
    Exec("insert into t_tx values (3)");
    ASSERT_FALSE(guard.CommitTrans().Failed());
    EXPECT_EQ(CountSeenByOthers("t_tx"), "1");
    // Back to autocommit after the commit.
    Exec("insert into t_tx values (4)");
    EXPECT_EQ(CountSeenByOthers("t_tx"), "2");
}

TEST_F(PgConnectionTest, NestedBeginCommitsOnceAtTheOutermostLevel)
{
    Exec("create table t_nest (a int)");
    {
        // The inner commit only lowers the nesting depth; the outer commit makes both rows
        // durable.
        CTransaction outer(tx);
        ASSERT_FALSE(outer.BeginTrans().Failed());
        Exec("insert into t_nest values (1)");
        {
            CTransaction inner(tx);
            ASSERT_FALSE(inner.BeginTrans().Failed());
            Exec("insert into t_nest values (2)");
            ASSERT_FALSE(inner.CommitTrans().Failed());
        }
        EXPECT_EQ(CountSeenByOthers("t_nest"), "0");  // the inner commit is not durable
        ASSERT_FALSE(outer.CommitTrans().Failed());
    }
    EXPECT_EQ(CountSeenByOthers("t_nest"), "2");

    {
        CTransaction outer(tx);
        outer.BeginTrans();
        // The outer rollback discards the inner level's committed work as well.
        CTransaction inner(tx);
        inner.BeginTrans();
        Exec("insert into t_nest values (3)");
        ASSERT_FALSE(inner.CommitTrans().Failed());
        ASSERT_FALSE(outer.RollbackTrans().Failed());
    }
    EXPECT_EQ(CountSeenByOthers("t_nest"), "2");  // the outer rollback took the inner work with it
}

TEST_F(PgConnectionTest, InnerRollbackMakesTheOuterCommitThrowAndKeepNothing)
{
    Exec("create table t_doom (a int)");
    CTransaction outer(tx);
    ASSERT_FALSE(outer.BeginTrans().Failed());
    Exec("insert into t_doom values (1)");
    {
        CTransaction inner(tx);
        inner.BeginTrans();
        Exec("insert into t_doom values (2)");
    }  // destroyed uncommitted: an error path that somebody caught
    Exec("insert into t_doom values (3)");
    // Callers commit without testing a status: the poisoned commit must throw.
    std::string text;
    // The outer commit must throw DatabaseError mentioning "rolled back", keep none of the three
    // rows, and return the connection to autocommit.
    EXPECT_EQ(testsupport::CodeOf([&] { (void)outer.CommitTrans(); }, &text), KELCode::DatabaseError);
    EXPECT_NE(text.find("rolled back"), std::string::npos);
    EXPECT_EQ(CountSeenByOthers("t_doom"), "0");
    EXPECT_EQ(tx->GetDepth(), 0);
    Exec("insert into t_doom values (4)");
    EXPECT_EQ(CountSeenByOthers("t_doom"), "1");
}

TEST_F(PgConnectionTest, CommitRefusedByTheDatabaseThrowsAndKeepsNothing)
{
    // The deferred unique constraint lets the duplicate pass at insert time and fails only at
    // COMMIT, with SQLSTATE 23505.
    Exec("create table t_def (a int, constraint u_a unique (a) deferrable initially deferred)");
    CTransaction guard(tx);
    ASSERT_FALSE(guard.BeginTrans().Failed());
    Exec("insert into t_def values (1)");
    Exec("insert into t_def values (1)");  // checked only at commit
    std::string text;
    EXPECT_EQ(testsupport::CodeOf([&] { (void)guard.CommitTrans(); }, &text), KELCode::DatabaseError);
    EXPECT_NE(text.find("[23505]"), std::string::npos) << text;
    EXPECT_EQ(CountSeenByOthers("t_def"), "0");
    Exec("insert into t_def values (2)");  // usable, and back to autocommit
    EXPECT_EQ(CountSeenByOthers("t_def"), "1");
}

TEST_F(PgConnectionTest, TransactionReleasedWhileOpenRollsBack)
{
    Exec("create table t_rel (a int)");
    ASSERT_FALSE(tx->BeginTrans().Failed());
    Exec("insert into t_rel values (1)");
    // Releasing the last reference to an open transaction rolls it back, and the next statement
    // autocommits.
    tx.reset();  // the last holder lets go
    EXPECT_EQ(CountSeenByOthers("t_rel"), "0");
    Exec("insert into t_rel values (2)");
    EXPECT_EQ(CountSeenByOthers("t_rel"), "1");
}

struct TraceSeen {
    std::vector<std::string> texts;
};
// Keeps only "infomsg" lines logged from CDBConnection::Execute; ud is the TraceSeen passed to
// SetObserver.
void ObserveTrace(const char*, int, const char* function, const char* key, int, const std::string& text, void* ud)
{
    if (std::string(key) == "infomsg" && std::string(function) == "CDBConnection::Execute") {
        static_cast<TraceSeen*>(ud)->texts.push_back(text);
    }
}

TEST_F(PgConnectionTest, StatementTraceLogsTextsOnlyWhenOn)
{
    TraceSeen seen;
    CLog::SetObserver(&ObserveTrace, &seen);
    conn->SetStatementTrace(false);
    Exec("select 1");
    conn->SetStatementTrace(true);
    Exec("select 2");
    conn->SetStatementTrace(false);
    Exec("select 3");
    // The observer is removed before the checks so that no later log line reaches `seen`.
    CLog::SetObserver(nullptr, nullptr);
    ASSERT_EQ(seen.texts.size(), 1u);
    // rfind at position 0 checks that the traced text starts with "select 2".
    EXPECT_EQ(seen.texts[0].rfind("select 2", 0), 0u);
}

}  // namespace
