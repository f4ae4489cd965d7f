// The snapshot pass of the document strategies end to end through the
// strategy runner, on the document fixture's history rows: rows per snapshot
// of the two snapshot classes, the history file types and redline names, the
// snapshot classes' middle tables present or not, a second run and a failure.
#include "DocumentFixture.h"

#include "kel/exception.h"
#include "kel/meta.h"

#include <filesystem>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const std::nullopt_t none = std::nullopt;
const char* const kLoad = "CUpgradeDocumentHDataMgr2024::LoadHPropertiesByConfig";
const char* const kSnapshot = "CUpgradeDocumentHDataMgr2024::UpgradeDocumentRevItrSnapshot";

class DocumentHistoryTest : public filemovertest::DocumentFixture {
protected:
    Rows HistoryWritten()
    {
        return TableRows({"uh_drawing", "uh_drawingrev", "uh_drawingitr", "t_document_h", "t_document_revision_h",
                         "t_document_iteration_h", "t_file_h", "t_redline_markup_file_h"});
    }
    Rows MappedSnapshots(const std::string& middleTable)
    {
        return Query("SELECT source_object_id, source_snapshot_object_id, snapshot_object_id FROM " + middleTable +
                     " ORDER BY 2, 1");
    }
};

TEST_F(DocumentHistoryTest, RowsArePairedWithinTheirSnapshot)
{
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeDocument", &result), 200) << result;

    // Drawing 101 in a snapshot of each class, each with its snapshot's new
    // id; 102 lies in a snapshot that was not migrated. In 801 it has two
    // current revisions (12 counts), in 701 one (17).
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id, "
                    "internal_name, object_id, snapshot_object_id, current_revision_number, file_size "
                    "FROM uh_drawing ORDER BY 3"),
              (Rows{{"101", "3001", "701", "1400", "document", "101", "7001", "B", "5002"},
                    {"101", "3001", "801", "1401", "document", "101", "8001", "C", "4001"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, snapshot_object_id, latest_flag, "
                    "valid_flag, master_internal_name, master_object_id, release_description, releaser_object_id, "
                    "lifecycle_state, checkout_flag FROM uh_drawingrev ORDER BY 2, 1"),
              (Rows{// current in a snapshot where the drawing is in design and checked out
                    {"17", "701", "7001", "-1", "0", "document", "101", none, none, "design", "-1"},
                    {"12", "801", "8001", "-1", "-1", "document", "101", "Approved ", "5", "release", "0"},
                    {"17", "801", "8001", "0", "-1", "document", "101", "older ", "6", "release", "0"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, snapshot_object_id, latest_flag, "
                    "valid_flag, reason FROM uh_drawingitr ORDER BY 2, 1"),
              (Rows{{"50", "701", "7001", "-1", "0", "first cut"},
                    {"40", "801", "8001", "-1", "-1", "Approved [auto]"},
                    {"50", "801", "8001", "-1", "-1", "older [x]"}}));

    // The history rows of the new classes.
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, snapshot_internal_name, name, current_revision_number, "
                    "file_size FROM t_document_h ORDER BY 2"),
              (Rows{{"101", "7001", "snapshot", "plan v1.dwg", "B", "5002"},
                    {"101", "8001", "snapshot", "plan.dwg", "C", "4001"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, revision_number, latest_flag FROM t_document_revision_h "
                    "ORDER BY 2, 1"),
              (Rows{{"17", "7001", "B", "-1"}, {"12", "8001", "C", "-1"}, {"17", "8001", "B", "0"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, file_type, file_type_number FROM t_document_iteration_h "
                    "ORDER BY 2, 1"),
              (Rows{{"50", "7001", "dxf", "5"}, {"40", "8001", "dwg", "1"}, {"50", "8001", "pdf", "2"}}));

    // File types and redline names from the rows of the file's own snapshot:
    // 906 and 956 lie in 7001, their links only in 8001.
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, file_type, file_type_number FROM t_file_h ORDER BY 2, 1"),
              (Rows{{"905", "7001", "dxf", "5"}, {"906", "7001", "keep", none}, {"905", "8001", "pdf", "2"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, name, file_type FROM t_redline_markup_file_h ORDER BY 1"),
              (Rows{{"955", "8001", "plan-h.red", "red"}, {"956", "7001", "x", none}}));
    // The current rows are the current pass's.
    EXPECT_EQ(Query("SELECT count(*) FROM t_document"), (Rows{{"4"}}));
}

// A class's history is copied through the snapshot classes' middle tables
// that exist; without any it waits for a later run.
TEST_F(DocumentHistoryTest, OnlyTheSnapshotClassesWithAMiddleTableAreCopied)
{
    db.Target().Exec("ALTER TABLE U_BOM RENAME TO bom_later");
    db.Target().Exec("ALTER TABLE U_Snapshot RENAME TO snapshot_later");
    {
        LogCapture log;
        ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
        EXPECT_FALSE(Exists("uh_drawing"));
        EXPECT_EQ(Query("SELECT count(*) FROM t_document_h"), (Rows{{"0"}}));
        EXPECT_EQ(Infos(log, kSnapshot),
                  (std::vector<std::string>{
                      "no snapshot class middle table, history not copied. fromClass:Drawing "
                      "snapshotMiddleTables:U_BOM,U_Snapshot",
                      "no snapshot class middle table, history not copied. fromClass:DrawingItr "
                      "snapshotMiddleTables:U_BOM,U_Snapshot",
                      "no snapshot class middle table, history not copied. fromClass:DrawingRev "
                      "snapshotMiddleTables:U_BOM,U_Snapshot"}));
    }

    // The snapshots of class Snapshot migrated: only their rows.
    db.Target().Exec("ALTER TABLE snapshot_later RENAME TO U_Snapshot");
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_EQ(MappedSnapshots("uh_drawing"), (Rows{{"101", "801", "8001"}}));
    EXPECT_EQ(MappedSnapshots("uh_drawingrev"), (Rows{{"12", "801", "8001"}, {"17", "801", "8001"}}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id FROM t_document_h"), (Rows{{"101", "8001"}}));
}

// A second run writes nothing and reports the class whose counts differ.
TEST_F(DocumentHistoryTest, ASecondRunWritesNothing)
{
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    const Rows first = HistoryWritten();
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_EQ(HistoryWritten(), first);
    // h_drawing has a row of a snapshot that was not migrated; the revision
    // and iteration counts agree.
    EXPECT_EQ(Infos(log, kLoad), (std::vector<std::string>{"tableDataCount != middleDataCount. fromClass:Drawing "
                                                           "tableDataHCount=3 middleHDataCount=2"}));

}

// A class with "DisableSnapshot" is never copied, whatever its history holds.
TEST_F(DocumentHistoryTest, AClassWithoutSnapshotsGetsNoHistory)
{
    const std::filesystem::path drawing = Meta2024() / "Class/Drawing.xml";
    std::string xml = testsupport::ReadFile(drawing);
    xml.replace(xml.find("<Properties>"), 0, "<Behaviors><Behavior internalName=\"DisableSnapshot\"/></Behaviors>");
    testsupport::WriteFile(drawing, xml);
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_FALSE(Exists("uh_drawing"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_h"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM uh_drawingrev"), (Rows{{"3"}}));
}

// A new class that keeps no history has no history rows to update.
TEST_F(DocumentHistoryTest, UpdatesOfElementsWithoutHistoryArePassedOver)
{
    platform.reset();
    db.Target().Exec("UPDATE meta_element SET meta = jsonb_set(meta, '{history_table_name}', '\"\"') "
                     "WHERE meta_type = 'class' AND internal_name = 'redline_markup_file'");
    platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_EQ(Infos(log, "CDocumentFamily2024::RedlineUpdate"),
              (std::vector<std::string>{"meta element keeps no history, update passed over. element=redline_markup_file"}));
    EXPECT_EQ(Query("SELECT name FROM t_redline_markup_file_h ORDER BY 1"), (Rows{{"x"}, {"x"}}));
    // The current rows and the history file types are updated.
    EXPECT_EQ(Query("SELECT count(*) FROM t_redline_markup_file WHERE file_type = 'red'"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT file_type FROM t_file_h WHERE object_id = 905 ORDER BY 1"), (Rows{{"dxf"}, {"pdf"}}));
}

// History rows of a class whose new class keeps no history table end the step
// before anything of the class is written.
TEST_F(DocumentHistoryTest, HistoryRowsWithoutANewHistoryTableFail)
{
    platform.reset();
    db.Target().Exec("UPDATE meta_element SET meta = jsonb_set(meta, '{history_table_name}', '\"\"') "
                     "WHERE meta_type = 'class' AND internal_name = 'document'");
    platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeDocument"), KELCode::MetaClassNotExist);
    EXPECT_TRUE(log.Has(kLoad, "meta element keeps no history. element=document<hr=0xA4C00050>"));
    EXPECT_FALSE(Exists("uh_drawing"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_drawing"), (Rows{{"4"}}));
}

// A failing copy keeps nothing of its class: no history middle table, no row.
TEST_F(DocumentHistoryTest, AFailingCopyKeepsNothingOfItsClass)
{
    db.Target().Exec("CREATE FUNCTION refuse() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'refused'; END $$ "
                     "LANGUAGE plpgsql; CREATE TRIGGER refuse BEFORE INSERT ON t_document_h "
                     "FOR EACH ROW EXECUTE FUNCTION refuse()");
    EXPECT_EQ(InvokeStep("UpgradeDocument"), KELCode::DatabaseError);
    EXPECT_FALSE(Exists("uh_drawing"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_drawing"), (Rows{{"4"}}));
}

}  // namespace
