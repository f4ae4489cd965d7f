/*
 * Exercises the ODBC layer against a temporary PostgreSQL database: parameter binding and reading
 * by column name, multi-statement texts, transactions with their pooled connection, and lazy
 * opening with a wrong password. Each test creates its own database and checks written data
 * through pg.Target().
 */
#include "pkg/rdb/Odbc.h"

#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

using testsupport::PgDatabase;

namespace {

std::shared_ptr<rdb::DB> OpenTarget(const PgDatabase& pg)
{
    auto r = rdb::DB::Open(pg.TargetConnectionString());
    // EXPECT rather than ASSERT, because gtest's ASSERT macros only work in functions returning
    // void.
    EXPECT_FALSE(r.err) << r.err.Text();
    return r.value;
}

}  // namespace

TEST(Odbc, BindsParametersInOrderAndReadsColumnsByName)
{
    PgDatabase pg;
    auto db = OpenTarget(pg);
    auto conn = db->GetConn();
    ASSERT_FALSE(conn.err) << conn.err.Text();
    rdb::Conner& c = *conn.value;
    ASSERT_FALSE(c.ExecContext("CREATE TABLE t (id bigint, name varchar(100), doc jsonb, price float8, ok boolean)").err);
    // The quote, semicolon and comment marker must arrive as plain data, since the value is bound
    // rather than spliced into the text; the trailing bytes are non-ASCII.
    const std::string name = "O'Brien; drop table t; -- \xE4\xB8\xAD\xE6\x96\x87";
    // Ten markers bind in order across two rows: nullptr binds SQL NULL, and plain ints bind as
    // int64_t.
    auto ins = c.ExecContext("INSERT INTO t (id, name, doc, price, ok) VALUES (?, ?, ?, ?, ?), (?, ?, ?, ?, ?)",
                             {int64_t(9007199254740991), name, R"({"a":1})", 2.5, true, 2, nullptr, nullptr, nullptr,
                              false});
    ASSERT_FALSE(ins.err) << ins.err.Text();
    EXPECT_EQ(ins.value.rowsAffected, 2);

    // The alias "ID" is found as "id", and "NAME" finds name, since column lookup ignores case.
    auto rows = c.QueryContext("SELECT id AS \"ID\", name, doc->>'a' AS a, price, ok FROM t WHERE id > ? ORDER BY id DESC",
                               {1});
    ASSERT_FALSE(rows.err) << rows.err.Text();
    rdb::Rows& r = rows.value;
    ASSERT_EQ(r.Size(), 2u);
    ASSERT_TRUE(r.Next());
    EXPECT_EQ(r.GetString("id"), "9007199254740991");
    EXPECT_EQ(r.GetString("NAME"), name);
    EXPECT_EQ(r.GetString("a"), "1");
    EXPECT_EQ(r.GetString("price"), "2.5");
    // Every column is read as text, so the boolean true reads as "1".
    EXPECT_EQ(r.GetString("ok"), "1");
    ASSERT_TRUE(r.Next());
    EXPECT_FALSE(r.Get("name").has_value());
    EXPECT_FALSE(r.Next());
    EXPECT_EQ(pg.Target().Scalar("SELECT count(*) FROM t"), "2");

    // No matching row gives ErrNoRows; a matching row whose value is NULL has no error and a NULL
    // cell.
    rdb::Row none = c.QueryRowContext("SELECT id FROM t WHERE id = ?", {-1});
    EXPECT_TRUE(errorhandler::ErrorIs(none.Err(), rdb::ErrNoRows()));
    rdb::Row one = c.QueryRowContext("SELECT name FROM t WHERE id = ?", {2});
    EXPECT_FALSE(one.Err());
    EXPECT_FALSE(one.Get("name").has_value());
}

TEST(Odbc, MultiStatementTextsRunWholeAndReportALaterFailure)
{
    PgDatabase pg;
    auto db = OpenTarget(pg);
    auto conn = db->GetConn().value;
    // Markers are numbered across the whole text: 1 goes to the first INSERT and 2 to the second.
    ASSERT_FALSE(conn->ExecContext("CREATE TABLE a (x int); CREATE TABLE b (y int); INSERT INTO a VALUES (?); "
                                   "INSERT INTO b VALUES (?)",
                                   {1, 2})
                     .err);
    EXPECT_EQ(pg.Target().Scalar("SELECT x FROM a"), "1");
    EXPECT_EQ(pg.Target().Scalar("SELECT y FROM b"), "2");

    // The second statement's failure reaches the caller because Run walks every result.
    auto bad = conn->ExecContext("INSERT INTO a VALUES (3); INSERT INTO missing_table VALUES (4)");
    ASSERT_TRUE(bad.err);
    EXPECT_NE(bad.err.Text().find("missing_table"), std::string::npos) << bad.err.Text();

    // The UPDATE yields only a count, so the result set kept is the SELECT's.
    auto q = conn->QueryContext("UPDATE a SET x = x; SELECT count(*) AS n FROM b");
    ASSERT_FALSE(q.err) << q.err.Text();
    ASSERT_TRUE(q.value.Next());
    EXPECT_EQ(q.value.GetString("n"), "1");

    EXPECT_EQ(rdb::StatementBlock("ORACLE", "delete from a;delete from b;"), "begin delete from a;delete from b;end;");
    EXPECT_EQ(rdb::StatementBlock("POSTGRESQL", "delete from a;delete from b;"), "delete from a;delete from b;");
}

TEST(Odbc, TransactionsCommitRollBackAndEndWithTheirOwner)
{
    PgDatabase pg;
    pg.Target().Exec("CREATE TABLE t (x int)");
    auto db = OpenTarget(pg);
    {
        auto conn = db->GetConn().value;
        auto tx = conn->BeginTx();
        ASSERT_FALSE(tx.err);
        // A second BeginTx on the same connection fails while the first is open.
        EXPECT_TRUE(conn->BeginTx().err);  // one transaction per connection
        ASSERT_FALSE(tx.value->ExecContext("INSERT INTO t VALUES (1)").err);
        ASSERT_FALSE(tx.value->Rollback());
        EXPECT_TRUE(errorhandler::ErrorIs(tx.value->Commit(), rdb::ErrTxDone()));
        EXPECT_TRUE(errorhandler::ErrorIs(tx.value->ExecContext("SELECT 1").err, rdb::ErrTxDone()));

        auto tx2 = conn->BeginTx().value;
        ASSERT_FALSE(tx2->ExecContext("INSERT INTO t VALUES (2)").err);
        ASSERT_FALSE(tx2->Commit());

        // A transaction left open is rolled back when its owner lets it go.
        auto tx3 = conn->BeginTx().value;
        ASSERT_FALSE(tx3->ExecContext("INSERT INTO t VALUES (3)").err);
    }
    // Row 1 was rolled back, and row 3 was rolled back when leaving the scope destroyed tx3; the
    // Conn then returned its handle to the pool.
    EXPECT_EQ(pg.Target().Scalar("SELECT string_agg(x::text, ',') FROM t"), "2");

    // The pooled connection came back in autocommit mode.
    auto conn = db->GetConn().value;
    // The insert is visible outside this connection at once, which shows autocommit was back on.
    ASSERT_FALSE(conn->ExecContext("INSERT INTO t VALUES (4)").err);
    EXPECT_EQ(pg.Target().Scalar("SELECT count(*) FROM t WHERE x = 4"), "1");
    ASSERT_FALSE(conn->Close());
    EXPECT_TRUE(errorhandler::ErrorIs(conn->ExecContext("SELECT 1").err, rdb::ErrConnDone()));
}

TEST(Odbc, OpeningIsLazyAndAWrongPasswordShowsAsTheDriverMessage)
{
    PgDatabase pg;
    const std::string wrong = "Wr0ng_" + testsupport::RandomSuffix(8);
    auto db = rdb::DB::Open(PgDatabase::ConnectionString(pg.Name(), pg.TargetUser(), wrong));
    ASSERT_FALSE(db.err);  // nothing contacted yet
    auto conn = db.value->GetConn();
    ASSERT_TRUE(conn.err);
    // The failure surfaces at GetConn as the driver's authentication message, without the
    // password.
    EXPECT_NE(conn.err.Text().find("password authentication failed"), std::string::npos) << conn.err.Text();
    EXPECT_EQ(conn.err.Text().find(wrong), std::string::npos);
}
