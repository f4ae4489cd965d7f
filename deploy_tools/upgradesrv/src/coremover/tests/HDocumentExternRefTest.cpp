// The history of the document references: end to end through the strategy
// runner on the product-data fixture's history middle tables
// (sql/history_references.sql) and 2024 history rows (h_docextref), and the
// statements of each database as golden texts.
#include "ProductDataFixture.h"

#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDocumentExternRef.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/exception.h"
#include "kel/log.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// Short name for std::nullopt, written where an expected cell of Rows is NULL.
const std::nullopt_t none = std::nullopt;

// Builds on the product-data fixture and adds the history middle tables, so every test starts from
// the same 2024 history rows in h_docextref and an empty target history table.
class HDocumentExternRefTest : public coremovertest::ProductDataFixture {
protected:
    void SetUp() override
    {
        ProductDataFixture::SetUp();
        // Runs on the target database only, after the base SetUp; the legacy rows that feed the
        // step stay as the base fixture left them.
        db.Target().Exec(testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) /
                                               "productdata/sql/history_references.sql"));
    }

    // Runs the step by name through the strategy runner and returns its code, compared with 200 or
    // a KELCode; the step's result text goes into result when a pointer is given.
    int32_t Invoke(std::string* result = nullptr) { return InvokeStep("UpgradeHDocumentExternRef", result); }

    Rows Middle()
    {
        // Ordered by source object and snapshot, so a source row linked in two snapshots (91 under
        // 801 and 802) compares in a fixed order.
        return Query("SELECT source_object_id, source_snapshot_object_id, source_rolea_id, source_roleb_id, "
                     "internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                     "roleb_object_id, snapshot_object_id FROM uh_documentexternref ORDER BY 1, 2");
    }
    Rows History()
    {
        // Ordered by new object id and snapshot, so each history row lines up with its
        // middle-table row.
        return Query("SELECT object_id, snapshot_object_id, snapshot_internal_name, internal_name, rolea_object_id, "
                     "roleb_object_id, name, description, creator, creation_datetime, lastmodifier, "
                     "lastmodify_datetime, recycle_bin_item_object_id, documentation_related_strategy, "
                     "creator_internal_name, lastmodifier_internal_name, bidirectional_related_flag "
                     "FROM t_documentation_related_item_to_child_h ORDER BY 1, 2");
    }
    void ExpectMigrated()
    {
        // Both ends in the row's snapshot: 91 reaches 201's revision 301 in
        // 801 and 302 in 802; 93 has no latest revision of 202 in 802; 94 is
        // recorded once, through the first pair (document, document); 95 ends
        // at a manual.
        const std::string link = "documentation_related_item_to_child";
        // Both role ends carry this internal name, since each reference joins a document revision
        // to another document revision.
        const std::string rev = "document_revision";
        // One middle row per source row and snapshot whose two ends both have a latest revision
        // there; source rows that fail either join get no row.
        EXPECT_EQ(Middle(), (Rows{{"91", "801", "201", "212", link, "91", rev, "301", rev, "312", "701"},
                                  {"91", "802", "201", "212", link, "91", rev, "302", rev, "312", "702"},
                                  {"92", "801", "212", "201", link, "92", rev, "312", rev, "301", "701"},
                                  {"93", "801", "201", "202", link, "93", rev, "301", rev, "304", "701"},
                                  {"94", "801", "201", "211", link, "94", rev, "301", rev, "3211", "701"}}));
        // Each middle row gives one history row. The texts latest_revision, person and snapshot
        // are literals of the copy statement. The last column follows its CASE: ReferenceType 1
        // gives the yes value "-1", 0 gives 0, and a NULL ReferenceType (93) gives NULL.
        EXPECT_EQ(History(),
                  (Rows{{"91", "701", "snapshot", link, "301", "312", "see drawing", "both ways", "alice",
                         "2022-01-02 03:04:05", "bob", "2022-02-03 04:05:06", "0", "latest_revision", "person",
                         "person", "-1"},
                        {"91", "702", "snapshot", link, "302", "312", "see drawing", "revised", "alice",
                         "2022-01-02 03:04:05", "carol", "2022-03-04 05:06:07", "0", "latest_revision", "person",
                         "person", "-1"},
                        {"92", "701", "snapshot", link, "312", "301", "back", none, "bob", "2022-01-03 00:00:00", "bob",
                         "2022-01-03 00:00:00", "0", "latest_revision", "person", "person", "0"},
                        // no ReferenceType
                        {"93", "701", "snapshot", link, "301", "304", "cover", none, "alice", none, none, none, "0",
                         "latest_revision", "person", "person", none},
                        {"94", "701", "snapshot", link, "301", "3211", "twice recorded", none, "alice", none, none, none,
                         "0", "latest_revision", "person", "person", "-1"}}));
    }
};

TEST_F(HDocumentExternRefTest, LinksTheLatestRevisionsOfEachSnapshotAndALaterRunWritesNothing)
{
    std::string result;
    // The result text is streamed so a failed run shows why.
    ASSERT_EQ(Invoke(&result), 200) << result;
    // An empty JSON object means the step reported nothing.
    EXPECT_EQ(result, "{}");
    ExpectMigrated();
    // The current references are not touched.
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child"), (Rows{{"0"}}));

    // Created before the second run, so it holds only that run's records.
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    // The second run leaves every row as the first one did, so nothing is duplicated.
    ExpectMigrated();
    // The one info record compares counts: 7 source rows against 5 middle rows. The difference is
    // the source rows the joins could not map, so the check reports them on each run.
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, "CUpgradeHDocumentExternRef::Invoke");
    EXPECT_EQ(info[0].level, KELLogLevel::Info);
    EXPECT_EQ(info[0].text, "tableDataCount != middleDataCount. fromHTable:H_DOCEXTREF tableDataCount=7; "
                            "middleHTable:UH_DocumentExternRef middleDataCount = 5");
    // The count mismatch is logged at Info level only; it is not an error.
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

// The copy into the history table is refused: the middle-table rows written
// before it are undone, and the next run migrates everything.
TEST_F(HDocumentExternRefTest, AFailedCopyLeavesNothingAndTheNextRunCompletes)
{
    // CHECK (false) rejects every row, so the copy statement fails after the convert statement has
    // already filled the middle table.
    db.Target().Exec("ALTER TABLE t_documentation_related_item_to_child_h ADD CONSTRAINT refuse_all CHECK (false)");
    // The failure reaches the caller as a database error, not as 200.
    EXPECT_EQ(Invoke(), KELCode::DatabaseError);
    // An empty middle table shows that its rows were undone together with the failed copy.
    // Otherwise the NOT EXISTS guard would skip them on the retry, and their history rows would
    // never be written.
    EXPECT_EQ(Query("SELECT count(*) FROM uh_documentexternref"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child_h"), (Rows{{"0"}}));

    // With the constraint gone, the history table accepts rows again.
    db.Target().Exec("ALTER TABLE t_documentation_related_item_to_child_h DROP CONSTRAINT refuse_all");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    // The retry reaches exactly the state of a clean single run.
    ExpectMigrated();
}

// A link that keeps no history: the new database is not looked at (its
// history middle table may be missing).
TEST_F(HDocumentExternRefTest, ALinkWithoutSnapshotsIsPassedOver)
{
    // Any statement on the missing middle table would fail, so a 200 below shows the step never
    // touched the new database.
    db.Target().Exec("DROP TABLE UH_DocumentExternRef");
    // Puts the fixture's meta2024 description of the link in place of the installed one.
    ReplacedFile link(Version() / "client/client_config/meta_en-us/Relationship/DocumentExternRef.xml",
                      testsupport::ReadFile(std::filesystem::path(UPGRADE_FIXTURES_DIR) /
                                            "meta2024/Relationship/DocumentExternRef.xml"));
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    // The step's Invoke logs nothing at all, not even the count comparison of a normal run.
    for (const auto& r : log.Records()) EXPECT_NE(r.function, "CUpgradeHDocumentExternRef::Invoke") << r.text;
    // No history row was written.
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child_h"), (Rows{{"0"}}));
}

// The same without 2024 history rows.
TEST_F(HDocumentExternRefTest, WithoutHistoryRowsNothingIsTouched)
{
    db.Target().Exec("DROP TABLE UH_DocumentExternRef");
    // Both the middle table and the 2024 rows are gone, so success means the step stopped before
    // reaching the target.
    db.Legacy().Exec("DELETE FROM h_docextref");
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Query("SELECT count(*) FROM t_documentation_related_item_to_child_h"), (Rows{{"0"}}));
}

// The two statements per database: on Oracle the INSERT clause comes first.
class ExposedHDocumentExternRef : public CUpgradeHDocumentExternRef {
public:
    using CUpgradeHDocumentExternRef::InsertHMiddleTable;
    using CUpgradeHDocumentExternRef::UpgradeHDocumentExternRefLink;
};

// No database is needed here: the recording connection keeps the statement texts, and they are
// compared with golden texts for each database type.
TEST(HDocumentExternRefSql, StatementsOfEachDatabase)
{
    // Builds the two CTEs that find, per snapshot, the latest revision of each role-A and role-B
    // master. yes is the literal tested against latest_flag: "1" on SQL Server, "-1" on Oracle and
    // PostgreSQL.
    auto with = [](const std::string& yes) {
        return "WITH t_roleACurrentRevDict AS (select distinct a.source_class_id,a.source_object_id,"
               "a.source_snapshot_class_id,a.source_snapshot_object_id,b.internal_name,b.object_id,"
               "b.snapshot_object_id from UH_document a inner join UH_documentrev b on b.latest_flag=" +
               yes +
               " and a.internal_name=b.master_internal_name and a.object_id=b.master_object_id and "
               "a.source_snapshot_class_id=b.source_snapshot_class_id and "
               "a.source_snapshot_object_id=b.source_snapshot_object_id), t_roleBCurrentRevDict AS (select distinct "
               "c.source_class_id,c.source_object_id,c.source_snapshot_class_id,c.source_snapshot_object_id,"
               "d.internal_name,d.object_id,d.snapshot_object_id from UH_drawing c inner join UH_drawingrev d on "
               "d.latest_flag=" +
               yes +
               " and c.internal_name=d.master_internal_name and c.object_id=d.master_object_id and "
               "c.source_snapshot_class_id=d.source_snapshot_class_id and "
               "c.source_snapshot_object_id=d.source_snapshot_object_id)";
    };
    // Fifteen target columns, matched one to one by the fifteen expressions of select.
    const std::string insert =
        "insert into UH_DocumentExternRef(source_class_id,source_object_id,source_snapshot_class_id,"
        "source_snapshot_object_id,source_rolea_class_id,source_rolea_id,source_roleb_class_id,source_roleb_id,"
        "internal_name,object_id,rolea_internal_name,rolea_object_id,roleb_internal_name,roleb_object_id,"
        "snapshot_object_id)";
    // Each source row must match both dictionaries on class, id and snapshot. The NOT EXISTS
    // clause skips source rows that already have a middle row, so a repeated convert adds nothing.
    auto select = [](const std::string& table) {
        return " select e.class_id,e.obj_id,e.snapshot_class_id,e.snapshot_id,e.rolea_class_id,e.rolea_id,"
               "e.roleb_class_id,e.roleb_id,N'documentation_related_item_to_child',e.obj_id,roleA.internal_name,"
               "roleA.object_id,roleB.internal_name,roleB.object_id,roleB.snapshot_object_id from " +
               table +
               " e inner join t_roleACurrentRevDict roleA on e.rolea_class_id=roleA.source_class_id and "
               "e.rolea_id=roleA.source_object_id and e.snapshot_class_id=roleA.source_snapshot_class_id and "
               "e.snapshot_id=roleA.source_snapshot_object_id inner join t_roleBCurrentRevDict roleB on "
               "e.roleb_class_id=roleB.source_class_id and e.roleb_id=roleB.source_object_id and "
               "e.snapshot_class_id=roleB.source_snapshot_class_id and e.snapshot_id=roleB.source_snapshot_object_id "
               "where not exists (select 1 from UH_DocumentExternRef r where r.source_object_id=e.obj_id and "
               "r.source_class_id=e.class_id and r.source_snapshot_object_id=e.snapshot_id and "
               "r.source_snapshot_class_id=e.snapshot_class_id)";
    };
    // text is the opening of a string literal (N' on SQL Server and Oracle, a plain quote on
    // PostgreSQL), and yes is the database's true value. The statement joins the source rows to
    // the middle table to copy their attributes.
    auto copy = [](const std::string& text, const std::string& yes, const std::string& table) {
        return "INSERT INTO t_documentation_related_item_to_child_h(object_id,internal_name,rolea_object_id,"
               "rolea_internal_name,roleb_object_id,roleb_internal_name,snapshot_object_id,"
               "recycle_bin_item_object_id,name,description,creator,creation_datetime,lastmodifier,"
               "lastmodify_datetime,documentation_related_strategy,creator_internal_name,lastmodifier_internal_name,"
               "bidirectional_related_flag,snapshot_internal_name) SELECT m.object_id,m.internal_name,"
               "m.rolea_object_id,m.rolea_internal_name,m.roleb_object_id,m.roleb_internal_name,m.snapshot_object_id,"
               "f.recycle_id,f.name,f.description,f.creator,f.creationdate,f.lastmodifier,f.lastmodifydate," +
               text + "latest_revision'," + text + "person'," + text +
               "person',CASE  WHEN f.ReferenceType=0 THEN 0 WHEN f.ReferenceType=1 THEN " + yes +
               " WHEN f.ReferenceType is NULL THEN NULL ELSE NULL END," + text + "snapshot' FROM " + table +
               " f INNER JOIN UH_DocumentExternRef m ON f.class_id=m.source_class_id AND f.obj_id=m.source_object_id "
               "AND f.snapshot_class_id=m.source_snapshot_class_id AND f.snapshot_id=m.source_snapshot_object_id";
    };
    // One database type with its two expected statements, convert first.
    struct Case {
        DBType type;
        std::string convert;
        std::string copy;
    };
    // SQL Server names the source table as [PLM-2024].dbo.H_DOCEXTREF, the others as
    // plm24.H_DOCEXTREF. Only Oracle places the INSERT clause before the WITH clause.
    const Case cases[] = {
        {DBTYPE_SQLSERVER, with("1") + insert + select("[PLM-2024].dbo.H_DOCEXTREF"),
         copy("N'", "1", "[PLM-2024].dbo.H_DOCEXTREF")},
        {DBTYPE_ORACLE, insert + with("-1") + select("plm24.H_DOCEXTREF"), copy("N'", "-1", "plm24.H_DOCEXTREF")},
        {DBTYPE_POSTGRESQL, with("-1") + insert + select("plm24.H_DOCEXTREF"), copy("'", "-1", "plm24.H_DOCEXTREF")},
    };
    for (const Case& c : cases) {
        // Labels any failure in this pass with its database type.
        SCOPED_TRACE(c.type);
        // Collects the text of every statement sent to it, read back through Texts().
        const auto connection = CRecordingConnection::Create(c.type);
        // The per-database layer that both methods receive along with the connection.
        const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(c.type);
        ExposedHDocumentExternRef strategy;
        // The convert statement is issued first, since the copy reads the middle table that the
        // convert fills.
        strategy.InsertHMiddleTable(connection, layer, "PLM-2024", "plm24", "H_DOCEXTREF", "UH_document",
                                    "UH_documentrev", "UH_drawing", "UH_drawingrev",
                                    "documentation_related_item_to_child", "UH_DocumentExternRef");
        strategy.UpgradeHDocumentExternRefLink(connection, layer, "PLM-2024", "plm24", "H_DOCEXTREF",
                                               "t_documentation_related_item_to_child_h", "UH_DocumentExternRef");
        // Exactly two statements, in call order, each matching the golden text character for
        // character.
        EXPECT_EQ(connection->Texts(), (std::vector<std::string>{c.convert, c.copy}));
    }
}

}  // namespace
