// The project SQL layer: the factory, the middle-table look-up on a real
// PostgreSQL database, and the work-hours statement of each database.
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "PrjUpgradeOracle2024.h"
#include "PrjUpgradePG2024.h"
#include "PrjUpgradeSQLServer2024.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/StatementGolden.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/log.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using testsupport::LogCapture;

// Equals the hr suffix 0xA4C00000 carried by the look-up's error records below.
constexpr int32_t kGeneralError = static_cast<int32_t>(0xA4C00000);

// Each supported type gives its own dialect class. Each layer keeps one migration layer: repeated
// calls return the same pointer, while a fresh layer holds another.
TEST(PrjUpgradeDatabase2024Factory, MakesTheDialectOfEachTypeWithOneMigrationLayerForItsLife)
{
    struct Case {
        DBType type;
        // Checks the dynamic type through dynamic_cast, since the factory hands back the common
        // base CPrjUpgradeDb2024.
        std::function<bool(CPrjUpgradeDb2024*)> isDialect;
    };
    const Case cases[] = {
        {DBTYPE_SQLSERVER, [](CPrjUpgradeDb2024* p) { return dynamic_cast<CPrjUpgradeSQLServer2024*>(p) != nullptr; }},
        {DBTYPE_ORACLE, [](CPrjUpgradeDb2024* p) { return dynamic_cast<CPrjUpgradeOracle2024*>(p) != nullptr; }},
        {DBTYPE_POSTGRESQL, [](CPrjUpgradeDb2024* p) { return dynamic_cast<CPrjUpgradePG2024*>(p) != nullptr; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        const auto layer = CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type);
        EXPECT_TRUE(c.isDialect(layer.get()));
        ASSERT_NE(layer->GetUpgradeDatabase(), nullptr);
        EXPECT_EQ(layer->GetUpgradeDatabase(), layer->GetUpgradeDatabase());
        // A temporary second layer for the same type must hold a different object, so the
        // migration layer is not shared between layers.
        EXPECT_NE(CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type)->GetUpgradeDatabase(),
                  layer->GetUpgradeDatabase());
    }
    // The values 0 and 4 lie outside the three types above. Each must throw 0xA4C00110 and leave
    // exactly one log record, whose text ends with that code as hr.
    for (int type : {0, 4}) {
        SCOPED_TRACE(type);
        LogCapture log;
        try {
            CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(static_cast<DBType>(type));
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), static_cast<int32_t>(0xA4C00110));
        }
        const std::string text = "Not supported database type. dbType=" + std::to_string(type) + "<hr=0xA4C00110>";
        EXPECT_TRUE(log.Has("CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase", text));
        EXPECT_EQ(log.Records().size(), 1u);
    }
}

// Both look-ups are built the same way on all three databases. Numbers go in as plain decimals,
// including negative ones and those above the 32-bit range.
TEST(PrjUpgradeDb2024, SelectTextsAreTheSameOnEveryDatabase)
{
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) {
        SCOPED_TRACE(type);
        const auto layer = CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
        EXPECT_EQ(layer->GetMiddleRowSql(12, -5, "U_X"),
                  "select * from U_X where source_class_id = 12 and source_object_id = -5");
        EXPECT_EQ(layer->GetMiddleRowSql(1714, 5000000000, "U_PMTask"),
                  "select * from U_PMTask where source_class_id = 1714 and source_object_id = 5000000000");
        EXPECT_EQ(layer->GetSelectAllSql("T_PMPROJECTPERSONLINK"), "select * from T_PMPROJECTPERSONLINK");
        // A table name is pasted only in its plain form.
        EXPECT_THROW(layer->GetSelectAllSql("t; drop table t_project"), CKELException);
        // The middle-table name given to GetMiddleRowSql is refused the same way when it carries
        // more than a plain name.
        EXPECT_THROW(layer->GetMiddleRowSql(1, 1, "U_X where 1=1 or"), CKELException);
    }
}

// Gives each test a target database with middle table U_X, all of class 1714. Source 7 has one row
// whose object id 5000000007 needs 64 bits, source 8 has two rows, and source 9 has none.
class QueryDestEntityTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        pg.Target().Exec("CREATE TABLE U_X (source_object_id bigint, source_class_id int, internal_name varchar(56), "
                         "object_id bigint)");
        pg.Target().Exec("INSERT INTO U_X VALUES (7, 1714, 'project_task', 5000000007), (8, 1714, 'project_task', 8), "
                         "(8, 1714, 'project_task', 9)");
        // The look-up reads through this connection to the target database, where U_X lives.
        connection = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
    }

    testsupport::PgDatabase pg;
    std::shared_ptr<CDBConnection> connection;
    const std::shared_ptr<CPrjUpgradeDb2024> layer =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
};

TEST_F(QueryDestEntityTest, GivesTheNewObjectOfTheOneMiddleRow)
{
    // Class 1714 and source 7 match exactly one row, so that row's internal name and object id
    // become the entity's identity.
    const std::shared_ptr<CEntity> entity = layer->QueryDestEntity(connection, 1714, 7, "U_X");
    EXPECT_EQ(entity->GetInternalName(), "project_task");
    EXPECT_EQ(entity->GetObjectId(), 5000000007);
    // Only the identity: nothing else is read into it.
    EXPECT_EQ(entity->ToJson(), R"({"internal_name":"project_task","object_id":5000000007})");
}

// Every way of not finding exactly one row: the look-up's own record, then
// the entity's, each with the general code.
TEST_F(QueryDestEntityTest, NoRowOrTwoRowsFailWithTheGeneralCodeAndTwoRecords)
{
    struct Case {
        const char* what;
        int64_t classId, objectId;
        const char* keyText;
    };
    // Source 8 matches two rows and source 9 matches none. Source 7 under class 1715 also matches
    // none, because the class id is part of the match.
    const Case cases[] = {
        {"two rows", 1714, 8, "recordsetWrapper.GetRecordCount() > 1 , throw exception!<hr=0xA4C00000>"},
        {"no row", 1714, 9, "recordsetWrapper.GetRecordCount() <= 0, throw exception!<hr=0xA4C00000>"},
        {"another class", 1715, 7, "recordsetWrapper.GetRecordCount() <= 0, throw exception!<hr=0xA4C00000>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        try {
            layer->QueryDestEntity(connection, c.classId, c.objectId, "U_X");
            ADD_FAILURE() << "no exception";
        } catch (const CKELException& e) {
            EXPECT_EQ(e.GetCode(), kGeneralError);
        }
        // The key look-up logs first and the entity look-up second, each with an errormsg record;
        // both texts end with the general code as hr.
        const auto records = log.WithKey("errormsg");
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].function, "CPrjUpgradeDb2024::QueryDestEntityKey");
        EXPECT_EQ(records[0].text, c.keyText);
        EXPECT_EQ(records[1].function, "CPrjUpgradeDb2024::QueryDestEntity");
        EXPECT_EQ(records[1].text, "QueryDestEntity throw exception: srcClassId=" + std::to_string(c.classId) +
                                       " srcId=" + std::to_string(c.objectId) + "<hr=0xA4C00000>");
    }
    // A refused query (no such middle table) is turned into the same failure.
    LogCapture log;
    // Only the outer record is checked here, and its text is the same as for a missing row.
    try {
        layer->QueryDestEntity(connection, 1714, 7, "U_MISSING");
        ADD_FAILURE() << "no exception";
    } catch (const CKELException& e) {
        EXPECT_EQ(e.GetCode(), kGeneralError);
    }
    EXPECT_TRUE(log.Has("CPrjUpgradeDb2024::QueryDestEntity",
                        "QueryDestEntity throw exception: srcClassId=1714 srcId=7<hr=0xA4C00000>"));
}

// QueryTable returns the whole table as a record set: both rows and both columns of t_links on the
// 2024 database.
TEST(PrjUpgradeDb2024, QueryTableReadsTheWholeTable)
{
    testsupport::PgDatabase pg;
    pg.Legacy().Exec("CREATE TABLE t_links (obj_id int, rolea_id bigint); INSERT INTO t_links VALUES (1, 31), (2, 32)");
    const auto legacy = CDatabaseMgr().CreateConnection(pg.LegacyConnectionString(), "PostgreSQL");
    const auto rows =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL)->QueryTable(legacy, "t_links");
    ASSERT_NE(rows, nullptr);
    EXPECT_EQ(rows->GetRecordCount(), 2);
    EXPECT_EQ(rows->GetColumnCount(), 2u);
}

// The work-hours statement of each database, as a golden text; PostgreSQL's
// also runs in the workload step's tests.
std::map<std::string, std::string> WorkHours(DBType type)
{
    // The recording connection keeps each statement's text; at(0) takes the first one and throws
    // if nothing was recorded.
    const auto connection = CRecordingConnection::Create(type);
    // The arguments are the 2024 workload table, the schema owner, the database name, the target
    // table and the middle table. The goldens show SQL Server qualifying with PLM2024.dbo, and
    // Oracle and PostgreSQL with plmuser.
    CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(type)->UpdateWorkReportHours(
        connection, "t_pmworkload", "plmuser", "PLM2024", "t_work_report", "U_pmworkload");
    return {{"work hours", connection->Texts().at(0)}};
}

TEST(PrjUpgradeDb2024, WorkHoursStatementOfEachDatabase)
{
    // Each form sets work_hours to the workload count times 8 on report rows reached through
    // U_pmworkload whose workload unit equals the fixed value. Oracle's form repeats its join in a
    // WHERE EXISTS, because a correlated SET subquery that finds no row would set NULL; the EXISTS
    // leaves such reports untouched.
    coremovertest::ExpectStatements(WorkHours, {
        {SQLServer, "work hours",
         "UPDATE tw SET work_hours = tp.workloadcount * 8  FROM t_work_report tw INNER JOIN U_pmworkload ud  ON tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id  INNER JOIN PLM2024.dbo.t_pmworkload tp  ON ud.source_class_id = tp.class_id  AND ud.source_object_id = tp.obj_id  WHERE tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id  AND tp.workloadunit = '000000000001000000035413'"},
        {Oracle, "work hours",
         "UPDATE t_work_report tw SET tw.work_hours = (SELECT tp.workloadcount * 8 FROM U_pmworkload ud INNER JOIN plmuser.t_pmworkload tp ON ud.source_class_id = tp.class_id AND ud.source_object_id = tp.obj_id WHERE ud.internal_name = tw.internal_name AND ud.object_id = tw.object_id AND tp.workloadunit = '000000000001000000035413') WHERE EXISTS (SELECT 1 FROM U_pmworkload ud INNER JOIN plmuser.t_pmworkload tp ON ud.source_class_id = tp.class_id AND ud.source_object_id = tp.obj_id WHERE ud.internal_name = tw.internal_name AND ud.object_id = tw.object_id AND tp.workloadunit = '000000000001000000035413')"},
        {PG, "work hours",
         "UPDATE t_work_report tw SET work_hours = tp.workloadcount * 8 FROM U_pmworkload ud INNER JOIN plmuser.t_pmworkload tp ON ud.source_class_id = tp.class_id  AND ud.source_object_id = tp.obj_id WHERE tw.internal_name = ud.internal_name  AND tw.object_id = ud.object_id AND tp.workloadunit = '000000000001000000035413' "},
    });
}

}  // namespace
