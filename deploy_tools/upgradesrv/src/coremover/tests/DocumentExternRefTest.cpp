// The document references: end to end through the strategy runner on the
// business fixture's seeded middle tables (document, drawing with revision
// tables, manual without), and the statements of each database as golden texts.
#include "ProductDataFixture.h"

#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDocumentExternRef.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// Adds the document-reference tables to the business fixture's target database. The tests read the
// middle table U_DocumentExternRef and the new link table joined through it.
class DocumentExternRefTest : public coremovertest::ProductDataFixture {
protected:
    void SetUp() override
    {
        ProductDataFixture::SetUp();
        // The script is read from the fixtures folder at UPGRADE_FIXTURES_DIR and executed on the
        // target connection.
        db.Target().Exec(testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) /
                                               "productdata/sql/document_references.sql"));
    }

    // Runs the "UpgradeDocumentExternRef" step through the strategy runner. When result is given,
    // it receives the step's result text.
    int32_t Invoke(std::string* result = nullptr) { return InvokeStep("UpgradeDocumentExternRef", result); }

    Rows Middle()
    {
        // The rows are ordered by 2024 link id, so comparisons do not depend on the order in which
        // the step inserted them.
        return Query("SELECT source_object_id, source_class_id, source_rolea_class_id, source_rolea_id, "
                     "source_roleb_class_id, source_roleb_id, internal_name, rolea_internal_name, rolea_object_id, "
                     "roleb_internal_name, roleb_object_id FROM u_documentexternref ORDER BY 1");
    }
    Rows Links()
    {
        // The join on object_id reports each new link under its 2024 source id, because the link's
        // own object id is drawn from a sequence and says nothing about its origin.
        return Query("SELECT m.source_object_id, l.internal_name, l.rolea_internal_name, l.rolea_object_id, "
                     "l.roleb_internal_name, l.roleb_object_id, l.name, l.description, l.creator, l.creation_datetime, "
                     "l.lastmodifier, l.lastmodify_datetime, l.recycle_bin_item_object_id, "
                     "l.documentation_related_strategy, l.creator_internal_name, l.lastmodifier_internal_name, "
                     "l.bidirectional_related_flag FROM t_documentation_related_item_to_child l "
                     "JOIN u_documentexternref m ON m.object_id = l.object_id ORDER BY 1");
    }
    // The state expected after any number of successful runs: after the first run, after repeated
    // runs, and after a failed run is recovered.
    void ExpectMigrated()
    {
        // Only links with a latest revision at both ends; 84 once, through
        // the first pair of classes that reaches it (document, document).
        EXPECT_EQ(Middle(),
                  (Rows{{"81", "2003", "1003", "201", "1010", "212", "documentation_related_item_to_child",
                         "document_revision", "301", "document_revision", "312"},
                        {"82", "2003", "1010", "212", "1003", "201", "documentation_related_item_to_child",
                         "document_revision", "312", "document_revision", "301"},
                        {"84", "2003", "1003", "201", "1010", "211", "documentation_related_item_to_child",
                         "document_revision", "301", "document_revision", "3211"}}));
        // creator_internal_name, lastmodifier_internal_name and the strategy are constants.
        // bidirectional_related_flag comes from ReferenceType through the CASE of the copy
        // statement: 1 gives the database's true value (−1 here), as for 81 and 84, and 0 gives 0,
        // as for 82.
        EXPECT_EQ(Links(),
                  (Rows{{"81", "documentation_related_item_to_child", "document_revision", "301", "document_revision",
                         "312", "see drawing", "both ways", "alice", "2022-01-02 03:04:05", "bob",
                         "2022-02-03 04:05:06", "0", "latest_revision", "person", "person", "-1"},
                        {"82", "documentation_related_item_to_child", "document_revision", "312", "document_revision",
                         "301", "back", std::nullopt, "bob", "2022-01-03 00:00:00", "bob", "2022-01-03 00:00:00", "0",
                         "latest_revision", "person", "person", "0"},
                        {"84", "documentation_related_item_to_child", "document_revision", "301", "document_revision",
                         "3211", "twice recorded", std::nullopt, "alice", std::nullopt, std::nullopt, std::nullopt,
                         "0", "latest_revision", "person", "person", "-1"}}));
        // Three rows with ids 1 to 3: one sequence draw for each migrated link, starting at 1.
        EXPECT_EQ(Query("SELECT count(*), min(object_id), max(object_id) FROM t_documentation_related_item_to_child"),
                  (Rows{{"3", "1", "3"}}));
    }
};

// Covers one run followed by two further runs, one with 2024 and middle counts that differ and one
// with counts that match.
TEST_F(DocumentExternRefTest, LinksTheLatestRevisionsOfBothEndsAndALaterRunWritesNothing)
{
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    // The step produces no result content, so the runner reports an empty JSON object.
    EXPECT_EQ(result, "{}");
    ExpectMigrated();

    // The middle table holds rows: nothing runs, and the differing counts are noted.
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    ExpectMigrated();
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, "CUpgradeDocumentExternRef::Invoke");
    EXPECT_EQ(info[0].level, KELLogLevel::Info);
    // The 2024 table holds 6 references but only 3 reached the middle table, so the counts differ
    // and the note is written once.
    EXPECT_EQ(info[0].text, "tableDataCount != middleDataCount. fromTable:T_DOCEXTREF tableDataCount=6"
                            "middleTable:U_DocumentExternRef middleDataCount=3");
    EXPECT_TRUE(log.WithKey("errormsg").empty());
    // No statement drew a new link id.
    EXPECT_EQ(Query("SELECT nextval('seq_id_documentation_related_item_to_child')"), (Rows{{"4"}}));

    // With equal counts nothing is noted either.
    db.Legacy().Exec("DELETE FROM t_docextref WHERE obj_id IN (83, 85, 86)");
    // Drops the records of the previous run, so the following checks see only this run's records.
    log.Clear();
    // After deleting 83, 85 and 86, the 2024 table holds 6 − 3 = 3 rows, equal to the middle
    // table's 3, so no note is expected.
    ASSERT_EQ(Invoke(), 200);
    ExpectMigrated();
    EXPECT_TRUE(log.WithKey("infomsg").empty());
}

// The copy into the new table is refused: the middle-table rows written
// before it are undone, and the next run migrates everything.
TEST_F(DocumentExternRefTest, AFailedCopyLeavesNothingAndTheNextRunCompletes)
{
    // CHECK (false) refuses every insert into the link table. The copy fails after the middle
    // table has been filled.
    db.Target().Exec("ALTER TABLE t_documentation_related_item_to_child ADD CONSTRAINT refuse_all CHECK (false)");
    EXPECT_EQ(Invoke(), KELCode::DatabaseError);
    // A count of 0 shows that the middle-table rows were undone together with the failed copy.
    EXPECT_EQ(Query("SELECT count(*) FROM u_documentexternref"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child"), (Rows{{"0"}}));

    db.Target().Exec("ALTER TABLE t_documentation_related_item_to_child DROP CONSTRAINT refuse_all");
    // The failed run advanced the link sequence. Restarting it lets the rerun draw ids 1 to 3
    // again, as ExpectMigrated requires.
    db.Target().Exec("ALTER SEQUENCE seq_id_documentation_related_item_to_child RESTART WITH 1");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    ExpectMigrated();
}

// Without 2024 references the new database is not looked at: the step
// succeeds even though the link middle table is missing.
TEST_F(DocumentExternRefTest, WithoutReferencesNothingIsTouched)
{
    db.Legacy().Exec("DELETE FROM t_docextref");
    // With the middle table dropped, any statement the step sent to the new database would fail.
    // Success therefore shows that the step did not query it.
    db.Target().Exec("DROP TABLE U_DocumentExternRef");
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    // No record may come from the step's Invoke, neither a count note nor an error.
    for (const auto& r : log.Records()) EXPECT_NE(r.function, "CUpgradeDocumentExternRef::Invoke") << r.text;
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child"), (Rows{{"0"}}));
}

// The two statements per database: on Oracle the INSERT clause comes first.
class ExposedDocumentExternRef : public CUpgradeDocumentExternRef {
public:
    using CUpgradeDocumentExternRef::ConvertExternRefLinkToMiddleTable;
    using CUpgradeDocumentExternRef::UpgradeDocumentExternRefLink;
};

// Compares the exact statement texts each database layer produces, using a recording connection
// instead of a live database.
TEST(DocumentExternRefSql, StatementsOfEachDatabase)
{
    // Builds the two CTEs that map each 2024 master of role A and role B to its latest revision.
    // yes is the database's true literal: "1" for SQL Server, "-1" for Oracle and PostgreSQL.
    auto with = [](const std::string& yes) {
        return "WITH t_roleACurrentRevDict AS (select distinct a.source_class_id,a.source_object_id,b.internal_name,"
               "b.object_id from U_document a inner join U_documentrev b on b.latest_flag=" +
               yes +
               " and a.internal_name=b.master_internal_name and a.object_id=b.master_object_id), "
               "t_roleBCurrentRevDict AS (select distinct c.source_class_id,c.source_object_id,d.internal_name,"
               "d.object_id from U_drawing c inner join U_drawingrev d on d.latest_flag=" +
               yes + " and c.internal_name=d.master_internal_name and c.object_id=d.master_object_id)";
    };
    const std::string insert =
        "insert into U_DocumentExternRef(source_class_id,source_object_id,source_rolea_class_id,source_rolea_id,"
        "source_roleb_class_id,source_roleb_id,internal_name,object_id,rolea_internal_name,rolea_object_id,"
        "roleb_internal_name,roleb_object_id)";
    // next is the database's sequence expression for the new object id. The NOT EXISTS clause
    // skips references already in the middle table, which is why a rerun adds no rows.
    auto select = [](const std::string& next, const std::string& table) {
        return " select e.class_id,e.obj_id,e.rolea_class_id,e.rolea_id,e.roleb_class_id,e.roleb_id,"
               "N'documentation_related_item_to_child'," +
               next + ",roleA.internal_name,roleA.object_id,roleB.internal_name,roleB.object_id from " + table +
               " e inner join t_roleACurrentRevDict roleA on e.rolea_class_id=roleA.source_class_id and "
               "e.rolea_id=roleA.source_object_id inner join t_roleBCurrentRevDict roleB on "
               "e.roleb_class_id=roleB.source_class_id and e.roleb_id=roleB.source_object_id where not exists "
               "(select 1 from U_DocumentExternRef r where r.source_object_id=e.obj_id)";
    };
    // text is the prefix of a string literal, "N'" or "'", and yes is the value written for
    // ReferenceType 1. The join on class and object id takes each reference's own columns from the
    // 2024 table.
    auto copy = [](const std::string& text, const std::string& yes, const std::string& table) {
        return "INSERT INTO t_documentation_related_item_to_child(object_id,internal_name,rolea_object_id,"
               "rolea_internal_name,roleb_object_id,roleb_internal_name,recycle_bin_item_object_id,name,description,"
               "creator,creation_datetime,lastmodifier,lastmodify_datetime,documentation_related_strategy,"
               "creator_internal_name,lastmodifier_internal_name,bidirectional_related_flag) SELECT m.object_id,"
               "m.internal_name,m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,"
               "f.recycle_id,f.name,f.description,f.creator,f.creationdate,f.lastmodifier,f.lastmodifydate," +
               text + "latest_revision'," + text + "person'," + text +
               "person',CASE  WHEN f.ReferenceType=0 THEN 0 WHEN f.ReferenceType=1 THEN " + yes +
               " WHEN f.ReferenceType is NULL THEN NULL ELSE NULL END FROM " + table +
               " f INNER JOIN U_DocumentExternRef m ON f.class_id=m.source_class_id AND f.obj_id=m.source_object_id";
    };
    struct Case {
        DBType type;
        std::string convert;
        std::string copy;
    };
    // SQL Server addresses the 2024 table by bracketed database and dbo. Oracle and PostgreSQL
    // address it by schema plm24.
    const Case cases[] = {
        {DBTYPE_SQLSERVER,
         with("1") + insert + select("next value for seq_id_documentation_related_item_to_child", "[PLM-2024].dbo.T_DOCEXTREF"),
         copy("N'", "1", "[PLM-2024].dbo.T_DOCEXTREF")},
        {DBTYPE_ORACLE,
         insert + with("-1") + select("seq_id_documentation_related_item_to_child.nextval", "plm24.T_DOCEXTREF"),
         copy("N'", "-1", "plm24.T_DOCEXTREF")},
        {DBTYPE_POSTGRESQL,
         with("-1") + insert + select("nextval('seq_id_documentation_related_item_to_child')", "plm24.T_DOCEXTREF"),
         copy("'", "-1", "plm24.T_DOCEXTREF")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        // The recording connection keeps each statement's text in order, and Texts() returns them.
        const auto connection = CRecordingConnection::Create(c.type);
        const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type);
        ExposedDocumentExternRef strategy;
        strategy.ConvertExternRefLinkToMiddleTable(connection, layer, "PLM-2024", "plm24", "T_DOCEXTREF", "U_document",
                                                   "U_documentrev", "U_drawing", "U_drawingrev",
                                                   "documentation_related_item_to_child", "U_DocumentExternRef");
        strategy.UpgradeDocumentExternRefLink(connection, layer, "PLM-2024", "plm24", "T_DOCEXTREF",
                                              "t_documentation_related_item_to_child", "U_DocumentExternRef");
        // Exactly two statements are expected, in order: the middle-table fill first, then the
        // copy into the link table.
        EXPECT_EQ(connection->Texts(), (std::vector<std::string>{c.convert, c.copy}));
    }
}

}  // namespace
