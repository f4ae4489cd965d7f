// Done-markers on a real PostgreSQL target database, inside and outside a
// transaction of the connection.
#include "UpgradeInfoHelper2024.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"

#include "kel/database.h"
#include "kel/exception.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CodeOf;
using testsupport::Rows;

// Checks CUpgradeInfoHelper2024's done-markers against a live PostgreSQL target. Each test gets a
// fresh u_upgrade_info table and a connection from the database manager. RecordUpgradeInfo adds
// one row per call, even for a name that is already present. IsUpgraded finds a marker only by its
// exact name, with case and quotes taken literally. Markers follow the connection's transaction,
// and when the table is missing both calls end with a database error.
class UpgradeInfoHelper2024Test : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The helper does not create its table, so the fixture creates it before opening the
        // connection.
        db.Target().Exec("CREATE TABLE u_upgrade_info (name varchar(128))");
        connection = CDatabaseMgr().CreateConnection(db.TargetConnectionString(), "PostgreSQL");
    }

    testsupport::PgDatabase db;
    std::shared_ptr<CDBConnection> connection;
    CUpgradeInfoHelper2024 info;
};

TEST_F(UpgradeInfoHelper2024Test, AMarkerIsFoundByItsExactNameOnceRecorded)
{
    EXPECT_FALSE(info.IsUpgraded(connection, "recycle_link_2002"));
    info.RecordUpgradeInfo(connection, "recycle_link_2002");
    info.RecordUpgradeInfo(connection, "recycle_link_2002");  // not looked for first
    info.RecordUpgradeInfo(connection, "it's done");
    // Grouping shows two rows for the name recorded twice and one row for the quoted name.
    EXPECT_EQ(db.Target().Query("SELECT name, count(*) FROM u_upgrade_info GROUP BY name ORDER BY 1"),
              (Rows{{"it's done", "1"}, {"recycle_link_2002", "2"}}));

    struct Case {
        const char* name;
        bool found;
    };
    const Case cases[] = {
        {"recycle_link_2002", true},
        {"it's done", true},
        {"recycle_link_200", false},
        {"RECYCLE_LINK_2002", false},  // PostgreSQL compares text with its case
        {"' or '1'='1", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A name that is a prefix, a case variant or a quote-laden string does not match, so the
        // lookup compares the whole value.
        EXPECT_EQ(info.IsUpgraded(connection, c.name), c.found);
    }
}

TEST_F(UpgradeInfoHelper2024Test, AMarkerLastsOnlyWithTheTransactionItWasRecordedIn)
{
    // The transaction object is obtained from the connection, so the helper's statements on that
    // connection run inside it once it has begun.
    std::shared_ptr<CDBTransaction> shared;
    ASSERT_TRUE(connection->GetTransaction(shared).Succeeded());
    {
        CTransaction transaction(shared);
        ASSERT_TRUE(transaction.BeginTrans().Succeeded());
        info.RecordUpgradeInfo(connection, "recycle_link_1");
        EXPECT_TRUE(info.IsUpgraded(connection, "recycle_link_1"));  // seen inside
    }  // not committed
    // When the uncommitted CTransaction goes out of scope, its row is gone, so the marker is no
    // longer found.
    EXPECT_FALSE(info.IsUpgraded(connection, "recycle_link_1"));

    CTransaction transaction(shared);
    ASSERT_TRUE(transaction.BeginTrans().Succeeded());
    info.RecordUpgradeInfo(connection, "recycle_link_2");
    ASSERT_TRUE(transaction.CommitTrans().Succeeded());
    // Only the committed marker is left in the table.
    EXPECT_EQ(db.Target().Query("SELECT name FROM u_upgrade_info"), (Rows{{"recycle_link_2"}}));
}

TEST_F(UpgradeInfoHelper2024Test, AMissingTableIsTheDatabasesError)
{
    // Dropping the table makes both calls fail on the database's own error, not on a check in the
    // helper.
    db.Target().Exec("DROP TABLE u_upgrade_info");
    EXPECT_EQ(CodeOf([&] { info.IsUpgraded(connection, "x"); }), KELCode::DatabaseError);
    EXPECT_EQ(CodeOf([&] { info.RecordUpgradeInfo(connection, "x"); }), KELCode::DatabaseError);
}

}  // namespace
