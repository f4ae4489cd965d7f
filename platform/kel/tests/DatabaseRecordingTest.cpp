// The recording connection that golden-text tests of the SQL Server and Oracle dialects use.
#include "kel/database_recording.h"

#include "testsupport/KelTest.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Each execution is recorded in call order as a statement holding its SQL text, whether it ran as
// a query, and the parameters bound to it.
TEST(RecordingConnection, CapturesTextsAndParametersInOrder)
{
    auto conn = CRecordingConnection::Create(DBTYPE_ORACLE);
    EXPECT_EQ(conn->GetDatabaseType(), DBTYPE_ORACLE);
    // With no name given, Create supplies the type's own name, spelled here in capitals.
    EXPECT_EQ(conn->GetDatabaseTypeName(), "ORACLE");

    CDatabaseWrapper w(conn);
    // A multi-statement block is recorded as one text, exactly as passed; nothing splits it at the
    // semicolons.
    w.InitializeSQL("begin insert into U_part (a) values (1); insert into U_part (a) values (2); end;");
    w.ExecuteSQL();
    w.InitializeSQL("select obj_id from T_WFProcessIns where creationdate between ? and ? and name = ? and id = ? and n = ?");
    // Two parameters with the same name are both kept, in the order they were added.
    w.AddDateParameter("creationdate", 45351.0);
    w.AddDateParameter("creationdate", 45352.5);
    w.AddParameter("@NAME", "bolt");
    // 9007199254740991 is 2^53 - 1, the largest integer a double holds exactly; the expected list
    // checks that it comes through as the same int64 value.
    w.AddOBJIDParameter("@OBJ_ID", int64_t(9007199254740991));
    w.AddParameter("@N", int32_t(7));
    // Running through ExecuteSQLResult marks the statement as a query; the ExecuteSQL call above
    // did not.
    w.ExecuteSQLResult();

    std::vector<RecordedStatement> s = conn->Statements();
    ASSERT_EQ(s.size(), 2u);
    EXPECT_EQ(s[0].sql, "begin insert into U_part (a) values (1); insert into U_part (a) values (2); end;");
    EXPECT_FALSE(s[0].query);
    EXPECT_TRUE(s[0].parameters.empty());
    EXPECT_TRUE(s[1].query);
    const std::vector<DBParameter> expected = {
        {"creationdate", DBVariantValue::Date(45351.0)},
        {"creationdate", DBVariantValue::Date(45352.5)},
        {"@NAME", DBVariantValue("bolt")},
        {"@OBJ_ID", DBVariantValue(int64_t(9007199254740991))},
        {"@N", DBVariantValue(int32_t(7))},
    };
    // Parameters compare by name and typed value, in insertion order.
    EXPECT_EQ(s[1].parameters, expected);
    // Texts lists only the SQL strings, one per recorded statement.
    EXPECT_EQ(conn->Texts().size(), 2u);

    // Clear drops the recorded statements, so later checks see only what follows.
    conn->Clear();
    EXPECT_TRUE(conn->Statements().empty());
}

// PushResult queues result sets; each ExecuteSQLResult takes the oldest one, while ExecuteSQL
// leaves the queue untouched.
TEST(RecordingConnection, QueriesTakeScriptedResultsInTurn)
{
    auto conn = CRecordingConnection::Create(DBTYPE_SQLSERVER);
    EXPECT_EQ(conn->GetDatabaseTypeName(), "SQLServer");
    conn->PushResult({"cnt"}, {{int64_t(3)}});
    // A nullptr cell is a NULL value; the second row's NAME reads back below as an empty string.
    conn->PushResult({"OBJ_ID", "NAME"}, {{int64_t(1), "a"}, {int64_t(2), nullptr}});

    CDatabaseWrapper w(conn);
    w.InitializeSQL("create table U_x (a int)");
    w.ExecuteSQL();  // takes no result
    w.InitializeSQL("SELECT count(*) from U_x");
    // The count query takes the first queued result, so field 0 of its only row is 3.
    EXPECT_EQ(CRecordsetWrapper(w.ExecuteSQLResult()).GetInt64FieldByIndex(0), 3);
    w.InitializeSQL("select obj_id, name from U_x");
    CRecordsetWrapper rows(w.ExecuteSQLResult());
    EXPECT_EQ(rows.GetRecordCount(), 2);
    // Column names match without regard to case: "name" finds the queued "NAME".
    EXPECT_EQ(rows.GetStringField("name"), "a");
    rows.MoveNext();
    EXPECT_EQ(rows.GetInt64Field("obj_id"), 2);
    EXPECT_EQ(rows.GetStringField("name"), "");
    // Nothing queued: an empty result.
    CRecordsetWrapper empty(w.ExecuteSQLResult());
    EXPECT_TRUE(empty.IsEmpty());
    // All four executions are recorded, including the DDL and the query that found the queue
    // empty.
    EXPECT_EQ(conn->Statements().size(), 4u);
}

TEST(RecordingConnection, ScriptedRefusalAndTransactionEvents)
{
    auto conn = CRecordingConnection::Create(DBTYPE_POSTGRESQL);
    std::shared_ptr<CDBTransaction> tx;
    // The connection hands out one shared transaction object; every CTransaction guard below wraps
    // it, so nesting depth is counted on that object.
    ASSERT_FALSE(conn->GetTransaction(tx).Failed());
    CDatabaseWrapper w(conn);
    {
        CTransaction outer(tx);
        outer.BeginTrans();
        {
            // A guard begun inside another only raises the depth; its begin and commit never reach
            // the connection, which is why just one begin and one commit are recorded.
            CTransaction inner(tx);
            inner.BeginTrans();
            EXPECT_FALSE(inner.CommitTrans().Failed());
        }
        EXPECT_FALSE(outer.CommitTrans().Failed());
    }
    EXPECT_EQ(conn->TransactionEvents(), (std::vector<std::string>{"begin", "commit"}));

    conn->Clear();
    // The next statement executed is refused: it throws DatabaseError with this text as its
    // description.
    conn->FailNextStatement("[42S02] table missing");
    try {
        // The guard is begun but never committed, so leaving its scope during the unwind rolls
        // back, giving the recorded rollback event.
        CTransaction guard(tx);
        guard.BeginTrans();
        w.InitializeSQL("insert into U_y values (1)");
        w.ExecuteSQL();
        FAIL() << "not refused";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), KELCode::DatabaseError);
        EXPECT_EQ(e.GetDescription(), "[42S02] table missing");
    }
    // A refused statement is still recorded.
    EXPECT_EQ(conn->Texts(), (std::vector<std::string>{"insert into U_y values (1)"}));
    EXPECT_EQ(conn->TransactionEvents(), (std::vector<std::string>{"begin", "rollback"}));
    w.ExecuteSQL();  // the refusal was for one statement only

    // A guard that begins twice or commits without beginning reports it.
    CTransaction guard(tx);
    // Committing a guard that has not begun fails as a status, without throwing.
    EXPECT_TRUE(guard.CommitTrans().Failed());
    EXPECT_FALSE(guard.BeginTrans().Failed());
    // Beginning the same guard a second time fails and does not add a level.
    EXPECT_TRUE(guard.BeginTrans().Failed());
    EXPECT_FALSE(guard.CommitTrans().Failed());
    // Every begin was matched, so the shared transaction is back at depth 0.
    EXPECT_EQ(tx->GetDepth(), 0);
}

TEST(RecordingConnection, ARefusedBeginOrOutermostCommitThrows)
{
    auto conn = CRecordingConnection::Create(DBTYPE_SQLSERVER);
    std::shared_ptr<CDBTransaction> tx;
    ASSERT_FALSE(conn->GetTransaction(tx).Failed());
    // Only the outermost commit reaches the database, so this queued refusal is spent by outer's
    // commit, not inner's.
    conn->FailNextCommit("[40001] deadlock victim");
    std::string text;
    {
        CTransaction outer(tx);
        outer.BeginTrans();
        CTransaction inner(tx);
        inner.BeginTrans();
        EXPECT_FALSE(inner.CommitTrans().Failed());  // inner levels never reach the database
        // CodeOf runs the callable, returns the code of the CKELException it throws and stores the
        // description in text.
        EXPECT_EQ(testsupport::CodeOf([&] { (void)outer.CommitTrans(); }, &text), KELCode::DatabaseError);
    }
    EXPECT_EQ(text, "[40001] deadlock victim");
    // A refused commit is recorded as such and followed by a rollback.
    EXPECT_EQ(conn->TransactionEvents(), (std::vector<std::string>{"begin", "commit refused", "rollback"}));
    EXPECT_EQ(tx->GetDepth(), 0);

    // A unit the database refuses to begin throws too: work must not run on in autocommit.
    conn->Clear();
    conn->FailNextBegin("[08S01] link failure");
    CTransaction guard(tx);
    EXPECT_EQ(testsupport::CodeOf([&] { (void)guard.BeginTrans(); }), KELCode::DatabaseError);
    // A refused begin does not count as a level, so the depth stays 0 and a later commit has
    // nothing to close.
    EXPECT_EQ(tx->GetDepth(), 0);
    EXPECT_TRUE(guard.CommitTrans().Failed());  // nothing was begun
    // No rollback follows a refused begin, since no unit was opened.
    EXPECT_EQ(conn->TransactionEvents(), (std::vector<std::string>{"begin refused"}));
}

TEST(RecordingConnection, KindNameMustNameTheType)
{
    // A given name is accepted when it names the type under ParseDBType's spellings: "postgres"
    // does for POSTGRESQL and "DM" parses to DBTYPE_UNKNOWN, while "SQLServer" does not name
    // ORACLE, so Create throws.
    EXPECT_EQ(CRecordingConnection::Create(DBTYPE_POSTGRESQL, "postgres")->GetDatabaseTypeName(), "postgres");
    EXPECT_EQ(CRecordingConnection::Create(DBTYPE_UNKNOWN, "DM")->GetDatabaseType(), DBTYPE_UNKNOWN);
    EXPECT_THROW(CRecordingConnection::Create(DBTYPE_ORACLE, "SQLServer"), CKELException);
}

}  // namespace
