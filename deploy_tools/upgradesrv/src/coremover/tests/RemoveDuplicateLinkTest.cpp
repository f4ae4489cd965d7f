// The duplicate-link removal: on PostgreSQL through the strategy runner on
// the business fixture's two link tables, and the statements of every
// database type as golden texts through the recording connection.
#include "BusinessFixture.h"

#include "UpgradeRemoveDuplicateLink2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// Function name that the step's log records carry; the PostgreSQL test checks that the first
// duplicate-statement record comes from it.
const char* const kFunction = "CUpgradeRemoveDuplicateLink2024::Invoke";

// Seeds hand-made rows into two of the fixture's target link tables. This gives the step groups of
// equal ends to collapse, and single rows that must survive it.
class RemoveDuplicateLinkTest : public coremovertest::BusinessFixture {
protected:
    void SetUp() override
    {
        // The base SetUp runs before the inserts, which go through its target connection.
        BusinessFixture::SetUp();
        // Three equal links; two that differ only in rolea_internal_name; two
        // equal ones with NULL role-A names; a single one.
        db.Target().Exec(
            "INSERT INTO t_part_to_drawing VALUES (1, 'part_to_drawing', 100, 'part', 200, 'drawing'),"
            "(2, 'part_to_drawing', 100, 'part', 200, 'drawing'), (3, 'part_to_drawing', 100, 'part', 200, 'drawing'),"
            "(4, 'part_to_drawing', 100, 'part_v', 200, 'drawing'), (5, 'part_to_drawing', 101, NULL, 201, 'drawing'),"
            "(6, 'part_to_drawing', 101, NULL, 201, 'drawing'), (7, 'part_to_drawing', 102, 'part', 202, 'drawing')");
        // Rows 1 and 2 are equal. Row 3 differs only in roleb_object_id (401), so one of the first
        // two goes and row 3 stays.
        db.Target().Exec(
            "INSERT INTO t_pbom_item_to_child VALUES (1, 'pbom_item_to_child', 300, 'pbom_item', 400, 'part'),"
            "(2, 'pbom_item_to_child', 300, 'pbom_item', 400, 'part'),"
            "(3, 'pbom_item_to_child', 300, 'pbom_item', 401, 'part')");
    }

    // The links of each group of equal ends and how many rows hold it.
    Rows Groups(const std::string& table)
    {
        // Each group's count must be 1 after the step. Rows 5 and 6 fall in one group, because
        // GROUP BY puts NULL role-A names together, as the step's PARTITION BY does.
        return Query("SELECT rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, count(*) "
                     "FROM " + table + " GROUP BY 1, 2, 3, 4 ORDER BY 1, 2, 3, 4");
    }
};

TEST_F(RemoveDuplicateLinkTest, EachGroupOfEqualEndsKeepsOneRow)
{
    LogCapture log;
    ASSERT_EQ(InvokeStep("RemoveDuplicateLink"), 200);
    // Seven rows become four groups. Rows 1 to 3 collapse to one, row 4 stays apart because part_v
    // differs, rows 5 and 6 collapse to one, and row 7 was alone.
    EXPECT_EQ(Groups("t_part_to_drawing"), (Rows{{"100", "part", "200", "drawing", "1"},
                                                 {"100", "part_v", "200", "drawing", "1"},
                                                 {"101", std::nullopt, "201", "drawing", "1"},
                                                 {"102", "part", "202", "drawing", "1"}}));
    // Only the single rows are checked by id, because the statements order by (SELECT NULL) and so
    // fix no survivor within a duplicate group.
    EXPECT_EQ(Query("SELECT object_id FROM t_part_to_drawing WHERE object_id IN (4, 7)"), (Rows{{"4"}, {"7"}}));
    EXPECT_EQ(Groups("t_pbom_item_to_child"),
              (Rows{{"300", "pbom_item", "400", "part", "1"}, {"300", "pbom_item", "401", "part", "1"}}));
    // The step logs each statement it ran under the errormsg key, one record per table. rfind at
    // position 0 tests that the text starts with the prefix.
    const auto records = log.WithKey("errormsg");
    ASSERT_EQ(records.size(), 2u);
    EXPECT_EQ(records[0].function, kFunction);
    EXPECT_EQ(records[0].text.rfind("duplicate sql = DELETE FROM t_part_to_drawing WHERE ctid IN", 0), 0u);
    EXPECT_EQ(records[1].text.rfind("duplicate sql = DELETE FROM t_pbom_item_to_child WHERE ctid IN", 0), 0u);

    // Nothing is left to remove.
    const Rows rows = Query("SELECT * FROM t_part_to_drawing ORDER BY 1");
    // A second run finds no group of more than one row, so every row and value stays as the first
    // run left it.
    ASSERT_EQ(InvokeStep("RemoveDuplicateLink"), 200);
    EXPECT_EQ(Query("SELECT * FROM t_part_to_drawing ORDER BY 1"), rows);
}

// Both tables are cleaned in one transaction: a refused second statement
// leaves the first table as it was.
TEST_F(RemoveDuplicateLinkTest, AFailedTableLeavesBothAsTheyWere)
{
    // With the second table gone, its DELETE fails after the first table's DELETE has already run.
    db.Target().Exec("DROP TABLE t_pbom_item_to_child");
    EXPECT_EQ(InvokeStep("RemoveDuplicateLink"), KELCode::DatabaseError);
    // All seven seeded rows are still there, so the first DELETE was rolled back together with the
    // failed one.
    EXPECT_EQ(Query("SELECT count(*) FROM t_part_to_drawing"), (Rows{{"7"}}));
}

// Runs the step against a recording connection, so no database is needed and the exact texts sent
// can be compared.
TEST(RemoveDuplicateLinkGolden, EveryDatabaseTypeGetsItsStatement)
{
    struct Case {
        const char* label;
        DBType type;
        const char* typeName;
        const char* statement;  // "%s" for the table
    };
    // Expected both for SQL Server and for a type with no statement of its own, as the
    // DBTYPE_UNKNOWN row shows.
    const char* const sqlServer =
        "WITH cte AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY rolea_object_id, rolea_internal_name, roleb_object_id, "
        "roleb_internal_name ORDER BY (SELECT NULL)) AS rn FROM %s) DELETE FROM cte WHERE rn > 1;";
    const Case cases[] = {
        {"SQL Server", DBTYPE_SQLSERVER, "SQLServer", sqlServer},
        // Without the ";" Oracle refuses in a single statement.
        {"Oracle", DBTYPE_ORACLE, "ORACLE",
         "DELETE FROM %s WHERE ROWID NOT IN(SELECT MIN(ROWID) FROM %s GROUP BY rolea_object_id,rolea_internal_name, "
         "roleb_object_id, roleb_internal_name)"},
        {"PostgreSQL", DBTYPE_POSTGRESQL, "PostgreSQL",
         "DELETE FROM %s WHERE ctid IN (SELECT ctid FROM (SELECT ctid, ROW_NUMBER() OVER (PARTITION BY "
         "rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name ORDER BY (SELECT NULL)) AS rn "
         "FROM %s) dup WHERE rn > 1);"},
        {"another type", DBTYPE_UNKNOWN, "DM", sqlServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        auto connection = CRecordingConnection::Create(c.type, c.typeName);
        CHandlerContext handler;
        handler.Initialize(connection);
        CMigrationState state;
        LogCapture log;
        // The return code is not checked here; the recorded texts, transaction events and log
        // records are.
        CUpgradeRemoveDuplicateLink2024().Invoke(handler, state);

        std::vector<std::string> expected;
        for (const char* table : {"t_part_to_drawing", "t_pbom_item_to_child"}) {
            std::string sql = c.statement;
            // Replaces every placeholder; the Oracle and PostgreSQL statements hold two. The
            // search resumes at the inserted table name, which holds no placeholder.
            for (size_t at = sql.find("%s"); at != std::string::npos; at = sql.find("%s", at))
                sql.replace(at, 2, table);
            expected.push_back(sql);
        }
        EXPECT_EQ(connection->Texts(), expected);
        // Exactly one begin and one commit for the two statements.
        EXPECT_EQ(connection->TransactionEvents(), (std::vector<std::string>{"begin", "commit"}));
        const auto records = log.WithKey("errormsg");
        ASSERT_EQ(records.size(), 2u);
        // Each statement is logged verbatim behind the prefix, in table order.
        for (size_t i = 0; i < 2; ++i) EXPECT_EQ(records[i].text, "duplicate sql = " + expected[i]);
    }
}

}  // namespace
