// The document SQL layer on a real PostgreSQL in the installation's shape:
// the factory, the middle tables it creates and the duplicate checks on 2024
// link tables.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseDocument2024.h"
#include "UpgradeDatabaseDocument2024Factory.h"
#include "UpgradeOracleDocument2024.h"
#include "UpgradePGDocument2024.h"
#include "UpgradeSQLServerDocument2024.h"

#include "kel/database.h"
#include "kel/exception.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using testsupport::Rows;

// Code that CodeOf must report when the factory refuses a database type; the same value appears as
// the hr suffix of the logged message.
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);

// Fixture for tests against PostgreSQL: gtest builds a new instance per test, so each test gets
// its own PgDatabase member, a connection from its target connection string, and a PostgreSQL
// layer and document layer bound to pg.Name() and pg.LegacyUser().
class DocumentSqlPGTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The connection and layer are created first because the document factory takes both.
        conn = CDatabaseMgr().CreateConnection(pg.TargetConnectionString(), "PostgreSQL");
        layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
        document = CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL, layer, conn,
                                                                              pg.Name(), pg.LegacyUser());
    }

    // name type nullable default, one text per column in table order.
    std::vector<std::string> Columns(const std::string& table)
    {
        // One string per column, e.g. "internal_name character varying(56) NO" or
        // "from_history_flag smallint YES 0"; coalesce drops the length or default part when it is
        // null, so "file_size bigint NO" has neither.
        std::vector<std::string> columns;
        // The table name is matched as stored, which is the lowercase form of the unquoted
        // mixed-case names used at creation, so callers pass u_docrev for U_DocRev.
        for (const auto& row : pg.Admin().Query(
                 "SELECT column_name || ' ' || data_type || coalesce('(' || character_maximum_length || ')', '') || ' ' "
                 "|| is_nullable || coalesce(' ' || column_default, '') FROM information_schema.columns "
                 "WHERE table_name = '" + table + "' ORDER BY ordinal_position"))
            columns.push_back(*row[0]);
        return columns;
    }
    // Each index of the table: name and definition's column list.
    Rows Indexes(const std::string& table)
    {
        // The greedy regex keeps the text between the first "(" and the last ")" of the
        // definition, e.g. "(source_object_id)" gives "source_object_id"; ORDER BY 1 sorts by
        // index name, so idx_u_doc comes before u_doc_pkey.
        return pg.Admin().Query("SELECT indexname, substring(indexdef from '\\((.*)\\)') FROM pg_indexes "
                                "WHERE tablename = '" + table + "' ORDER BY 1");
    }

    testsupport::PgDatabase pg;
    std::shared_ptr<CDBConnection> conn;
    std::shared_ptr<CUpgradeDatabase2024> layer;
    std::shared_ptr<CUpgradeDatabaseDocument2024> document;
};

// Types 1, 2 and 3 must yield the SQL Server, Oracle and PostgreSQL document classes; a null
// connection is enough because the test expects creation to succeed with it.
TEST(DocumentSqlFactoryTest, MakesTheDialectOfTheTypeAndRefusesOthers)
{
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
    // Takes a plain int so that values outside the DBType enumerators, such as 0 and 4, can be
    // passed through the cast.
    auto make = [&](int32_t type) {
        return CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(static_cast<DBType>(type), layer, nullptr,
                                                                          "PLM24", "plm24");
    };
    EXPECT_NE(std::dynamic_pointer_cast<CUpgradeSQLServerDocument2024>(make(1)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CUpgradeOracleDocument2024>(make(2)), nullptr);
    EXPECT_NE(std::dynamic_pointer_cast<CUpgradePGDocument2024>(make(3)), nullptr);
    for (int32_t type : {0, 4}) {
        SCOPED_TRACE(type);
        // Created inside the loop so that Has only sees messages logged while this type was tried.
        testsupport::LogCapture log;
        // Each refused type must throw with kUnsupportedDatabaseType and log the type number in
        // its message.
        EXPECT_EQ(testsupport::CodeOf([&] { make(type); }), kUnsupportedDatabaseType);
        EXPECT_TRUE(log.Has("CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase",
                            "Not supported database type. dbType=" + std::to_string(type) + "<hr=0xA4C00110>"));
    }
}

// The six layouts: current tables with from_history_flag and their index,
// snapshot tables keyed by snapshot and object.
TEST_F(DocumentSqlPGTest, MiddleTablesHaveTheirLayoutsKeysAndIndexes)
{
    // Builds all six middle tables under mixed-case names before their layouts are read back.
    document->CreateDocumentMiddleTable("U_Doc");
    document->CreateRevisionMiddleTable("U_DocRev");
    document->CreateIterationMiddleTable("U_DocItr");
    document->CreateHDocumentMiddleTable("UH_Doc");
    document->CreateHRevisionMiddleTable("UH_DocRev");
    document->CreateHIterationMiddleTable("UH_DocItr");

    const std::vector<std::string> ids = {"source_object_id integer NO", "source_class_id integer NO"};
    const std::vector<std::string> snapshotIds = {"source_object_id integer NO", "source_class_id integer NO",
                                                  "source_snapshot_object_id integer NO",
                                                  "source_snapshot_class_id integer NO"};
    // Returns a copy of a with b appended; nesting calls gives the column order ids, names,
    // type-specific columns, then history.
    auto with = [](std::vector<std::string> a, const std::vector<std::string>& b) {
        a.insert(a.end(), b.begin(), b.end());
        return a;
    };
    const std::vector<std::string> names = {"internal_name character varying(56) NO", "object_id bigint NO"};
    const std::vector<std::string> snapshotNames = {"internal_name character varying(56) NO", "object_id bigint NO",
                                                    "snapshot_object_id bigint NO"};
    // Only the three current tables carry this flag; it is nullable with default 0.
    const std::vector<std::string> history = {"from_history_flag smallint YES 0"};
    const std::vector<std::string> documentColumns = {"current_revision_number character varying(32) NO",
                                               "file_size bigint NO"};
    const std::vector<std::string> revisionColumns = {
        "latest_flag smallint NO", "valid_flag smallint NO",
        "source_revision_internal_name character varying(64) NO", "master_internal_name character varying(64) NO",
        "master_object_id bigint NO", "security_level character varying(64) YES", "file_size bigint NO",
        "release_datetime timestamp without time zone YES", "release_description character varying(256) YES",
        "releaser_internal_name character varying(64) YES 'person'::character varying",
        "releaser_object_id bigint YES", "lifecycle_state character varying(64) NO", "checkout_flag smallint NO"};
    const std::vector<std::string> iterationColumns = {"latest_flag smallint NO", "valid_flag smallint NO",
                                                "security_level character varying(64) YES",
                                                "reason character varying(512) YES"};
    struct Case {
        const char* table;
        std::vector<std::string> columns;
        Rows indexes;
    };
    // Current tables are keyed on source_object_id alone and also get an idx_ index on object and
    // class id; snapshot tables only have a primary key starting with the snapshot ids.
    const std::vector<Case> cases = {
        {"u_doc", with(with(with(ids, names), documentColumns), history),
         {{"idx_u_doc", "source_object_id, source_class_id"}, {"u_doc_pkey", "source_object_id"}}},
        {"u_docrev", with(with(with(ids, names), revisionColumns), history),
         {{"idx_u_docrev", "source_object_id, source_class_id"}, {"u_docrev_pkey", "source_object_id"}}},
        {"u_docitr", with(with(with(ids, names), iterationColumns), history),
         {{"idx_u_docitr", "source_object_id, source_class_id"}, {"u_docitr_pkey", "source_object_id"}}},
        {"uh_doc", with(with(snapshotIds, snapshotNames), documentColumns),
         {{"uh_doc_pkey", "source_snapshot_object_id, source_snapshot_class_id, source_object_id"}}},
        {"uh_docrev", with(with(snapshotIds, snapshotNames), revisionColumns),
         {{"uh_docrev_pkey", "source_snapshot_object_id, source_snapshot_class_id, source_object_id"}}},
        {"uh_docitr", with(with(snapshotIds, snapshotNames), iterationColumns),
         {{"uh_docitr_pkey", "source_snapshot_object_id, source_snapshot_class_id, source_object_id"}}},
    };
    // SCOPED_TRACE labels any failure with the table it came from.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        EXPECT_EQ(Columns(c.table), c.columns);
        EXPECT_EQ(Indexes(c.table), c.indexes);
    }

    // A second create of an existing table is refused and changes nothing.
    EXPECT_EQ(testsupport::CodeOf([&] { document->CreateRevisionMiddleTable("U_DocRev"); }), KELCode::DatabaseError);
    // 18 is 2 ids + 2 names + 13 revision columns + 1 history flag, the count of the first create.
    EXPECT_EQ(Columns("u_docrev").size(), 18u);
}

// A link counts as duplicated only when one role-A object has two links
// flagged current (within one snapshot, for the snapshot checks).
TEST_F(DocumentSqlPGTest, DuplicateChecksCountCurrentLinksPerObjectAndSnapshot)
{
    // current is the expected answer of the two plain checks, snapshot that of the two H checks.
    struct Case {
        const char* what;
        const char* rows;  // (rolea_id, snapshot_id, flag)
        bool current;
        bool snapshot;
    };
    // A flag of -1 marks a link as current and 0 as not, so the first case has object 1 with one
    // current and one other link, and no duplicate.
    const std::vector<Case> cases = {
        {"one current link each", "(1, 801, -1), (2, 801, -1), (1, 801, 0)", false, false},
        {"no current link, three others", "(1, 801, 0), (1, 801, 0), (1, 801, 0)", false, false},
        {"two current links of one object", "(1, 801, -1), (1, 801, -1)", true, true},
        // once in each of two snapshots: a duplicate only for the current check
        {"one current link in each of two snapshots", "(1, 801, -1), (1, 802, -1)", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The table is dropped and recreated for each case so rows of earlier cases cannot change
        // the counts.
        pg.Legacy().Exec("DROP TABLE IF EXISTS h_links; CREATE TABLE h_links (rolea_id int, rolea_class_id int, "
                         "snapshot_id int, snapshot_class_id int, current_revision smallint, current_iteration "
                         "smallint)");
        std::string values = c.rows;
        // Only rolea_id, snapshot_id and current_revision come from the case; the remaining
        // columns are filled by the update below.
        pg.Legacy().Exec("INSERT INTO h_links (rolea_id, snapshot_id, current_revision) VALUES " + values);
        // The class ids are the same for every row, so only rolea_id and snapshot_id tell links
        // apart, and copying current_revision into current_iteration makes the revision and
        // iteration checks see the same flags.
        pg.Legacy().Exec("UPDATE h_links SET rolea_class_id = 3001, snapshot_class_id = 1401, "
                         "current_iteration = current_revision");
        // The checks take the qualified name the layer builds from the database, the legacy user
        // and the table.
        const std::string table = layer->GetQualifiedTableName(pg.Name(), pg.LegacyUser(), "h_links");
        // The revision and iteration checks must agree in every case because both flag columns
        // hold the same values.
        EXPECT_EQ(document->QueryDuplicateRevisions(table), c.current);
        EXPECT_EQ(document->QueryDuplicateIterations(table), c.current);
        // With links of object 1 in snapshots 801 and 802 the H checks must find no duplicate,
        // since they count per snapshot.
        EXPECT_EQ(document->QueryHDuplicateRevisions(table), c.snapshot);
        EXPECT_EQ(document->QueryHDuplicateIterations(table), c.snapshot);
    }
}

}  // namespace
