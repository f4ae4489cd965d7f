// The three document strategies end to end through the strategy runner, as
// the panel starts the step, on the document fixture: the current rows of
// the drawing family, the file types and redline names they give, a second
// run and a failure in the middle of the folder.
#include "DocumentFixture.h"

#include "kel/exception.h"

#include <filesystem>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const std::nullopt_t none = std::nullopt;

class DocumentStrategyTest : public filemovertest::DocumentFixture {
protected:
    // Every table the step writes.
    Rows Written()
    {
        return TableRows({"u_drawing", "u_drawingrev", "u_drawingitr", "t_document", "t_document_revision",
                         "t_document_iteration", "t_file", "t_redline_markup_file", "uh_drawing", "uh_drawingrev",
                         "uh_drawingitr", "t_document_h", "t_document_revision_h", "t_document_iteration_h",
                         "t_file_h", "t_redline_markup_file_h"});
    }
};

TEST_F(DocumentStrategyTest, CurrentRowsFollowTheCurrentLinksAndStates)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeDocument", &result), 200) << result;
    EXPECT_EQ(result, "{}");

    // 101: current links to revisions 17 and 12 (12 counts), 12 with current
    // iterations 40 and 41 (40 counts); 104's current revision has no number;
    // 105 has no current revision.
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, object_id, current_revision_number, "
                    "file_size, from_history_flag FROM u_drawing ORDER BY 1"),
              (Rows{{"101", "3001", "document", "101", "C", "4000", "0"},
                    {"102", "3001", "document", "102", "A", "6000", "0"},
                    {"103", "3001", "document", "103", "A", "7000", "0"},
                    {"104", "3001", "document", "104", "", "8000", "0"}}));
    EXPECT_EQ(Query("SELECT source_object_id, latest_flag, valid_flag, source_revision_internal_name, "
                    "master_internal_name, master_object_id, security_level, file_size, release_datetime, "
                    "release_description, releaser_internal_name, releaser_object_id, lifecycle_state, checkout_flag "
                    "FROM u_drawingrev ORDER BY 1"),
              (Rows{// an older revision: its iteration's release data whatever the state
                    {"11", "0", "0", "document_revision", "document", "101", "secret", "300", "2023-01-01 10:00:00",
                     "first ", "person", "6", "release", "0"},
                    // the lower of two current revisions; "bob" names two persons
                    {"12", "-1", "-1", "document_revision", "document", "101", "secret", "4000",
                     "2024-02-03 04:05:06", "Approved ", "person", "5", "release", "0"},
                    // description starting with "["; a last modifier no person has
                    {"17", "0", "-1", "document_revision", "document", "101", "secret", "5000",
                     "2024-03-01 00:00:00", none, "person", none, "release", "0"},
                    {"21", "-1", "0", "document_revision", "document", "102", "internal", "6000", none, none,
                     "person", "6", "lock", "-1"},
                    // a state none of the four
                    {"31", "-1", "0", "document_revision", "document", "103", "public", "7000", none, none, "person",
                     "6", "design", "0"},
                    {"41", "-1", "0", "document_revision", "document", "104", "public", "8000", none, none, "person",
                     none, "design", "0"},
                    {"51", "0", "0", "document_revision", "document", "105", "public", "9000", "2024-07-01 00:00:00",
                     none, "person", "6", "release", "0"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, object_id, latest_flag, valid_flag, security_level, "
                    "reason FROM u_drawingitr ORDER BY 1"),
              (Rows{{"30", "3003", "30", "-1", "0", "secret", "first [x]"},
                    {"39", "3003", "39", "0", "0", "secret", "draft"},
                    {"40", "3003", "40", "-1", "-1", "secret", "Approved [auto]"},
                    {"41", "3003", "41", "0", "-1", "secret", "second"},
                    {"50", "3003", "50", "-1", "-1", "secret", "[auto] text"},
                    {"60", "3003", "60", "-1", "0", "internal", "locked [x]"},
                    {"70", "3003", "70", "-1", "0", "public", "odd"},
                    {"80", "3003", "80", "-1", "0", "public", "notes"},
                    {"90", "3003", "90", "-1", "0", "public", "orphan"}}));
    const std::string function = "CUpgradeDatabaseDocument2024::Insert";
    EXPECT_EQ(Infos(log, function + "DocumentMiddleTable"),
              (std::vector<std::string>{"documents whose current revision has no number, given an empty "
                                        "current_revision_number: 1 middleTable:U_Drawing"}));
    EXPECT_EQ(Infos(log, function + "RevisionMiddleTable"),
              (std::vector<std::string>{"current revisions of a document in no known state, given the lifecycle "
                                        "state design: 1 middleTable:U_DrawingRev"}));

    // The new rows, through the mapping files' items.
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, file_type, current_revision_number, file_size "
                    "FROM t_document ORDER BY 1"),
              (Rows{{"101", "document", "plan.dwg", "dwg", "C", "4000"},
                    {"102", "document", "a.dwg.bak", "dwg", "A", "6000"},
                    {"103", "document", "plan.dwg", "", "A", "7000"},
                    {"104", "document", "notes", "txt", "", "8000"}}));
    EXPECT_EQ(Query("SELECT object_id, revision_number, latest_flag, valid_flag, master_internal_name, "
                    "master_object_id, release_description, releaser_object_id FROM t_document_revision ORDER BY 1"),
              (Rows{{"11", "A", "0", "0", "document", "101", "first ", "6"},
                    {"12", "C", "-1", "-1", "document", "101", "Approved ", "5"},
                    {"17", "B", "0", "-1", "document", "101", none, none},
                    {"21", "A", "-1", "0", "document", "102", none, "6"},
                    {"31", "A", "-1", "0", "document", "103", none, "6"},
                    {"41", none, "-1", "0", "document", "104", none, none},
                    {"51", "A", "0", "0", "document", "105", none, "6"}}));
    EXPECT_EQ(Query("SELECT object_id, file_size, file_type, file_type_number, latest_flag, valid_flag "
                    "FROM t_document_iteration WHERE object_id IN (40, 41, 70) ORDER BY 1"),
              (Rows{{"40", "4000", "dwg", "1", "-1", "-1"},
                    {"41", "4100", "pdf", "2", "0", "-1"},
                    {"70", "7000", "", "0", "-1", "0"}}));
    // Each sequence continues above the largest id.
    for (const auto& [sequence, next] : {std::pair{"seq_id_document", "105"}, {"seq_id_document_revision", "52"},
                                         {"seq_id_document_iteration", "91"}}) {
        SCOPED_TRACE(sequence);
        EXPECT_EQ(Query(std::string("SELECT nextval('") + sequence + "')"), (Rows{{next}}));
    }

    // The files take their iteration's type; the one under none keeps its own.
    EXPECT_EQ(Query("SELECT object_id, file_type, file_type_number FROM t_file ORDER BY 1"),
              (Rows{{"901", "dwg", "1"}, {"902", "bak", "3"}, {"903", "keep", "9"}}));
    // Redline names: the document's name less a closing "." + its file type.
    EXPECT_EQ(Query("SELECT object_id, name, file_type FROM t_redline_markup_file ORDER BY 1"),
              (Rows{{"951", "plan-c.red", "red"}, {"952", "a.dwg.bak-c.red", "red"}, {"953", "plan.dwg-c.red", "red"}}));
}

// A second run copies nothing and leaves the sequences; the updates run
// again and give the same values; the count that differs is reported.
TEST_F(DocumentStrategyTest, ASecondRunChangesNothing)
{
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    Query("SELECT nextval('seq_id_document')");
    const Rows first = Written();
    // Updates that had nothing to do before the copies find the same rows.
    db.Target().Exec("UPDATE t_file SET file_type = NULL WHERE object_id = 901");
    db.Target().Exec("UPDATE t_redline_markup_file SET name = 'x' WHERE object_id = 951");

    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_EQ(Written(), first);
    EXPECT_EQ(Query("SELECT nextval('seq_id_document')"), (Rows{{"106"}}));
    // Drawing 105 has no middle row.
    EXPECT_EQ(Infos(log, "CUpgradeDataMgr2024::LoadPropertiesByConfig"),
              (std::vector<std::string>{
                  "tableDataCount != middleDataCount. fromClass:Drawing tableDataCount=5 middleDataCount=4"}));
}

// A class that both models manage gets its creator and modifier ids.
TEST_F(DocumentStrategyTest, AManagedClassGetsItsCreatorAndModifierIds)
{
    const std::filesystem::path drawing = Meta2024() / "Class/Drawing.xml";
    std::string xml = testsupport::ReadFile(drawing);
    xml.replace(xml.find("<Properties>"), 0, "<Behaviors><Behavior internalName=\"BaseBehavior\"/></Behaviors>");
    testsupport::WriteFile(drawing, xml);
    const std::filesystem::path mapping = Version() / "document/class/drawing.json";
    std::string items = testsupport::ReadFile(mapping);
    items.replace(items.find("[") + 1, 0,
                  R"({"from_property": "Name", "to_property": "creator", "conversion_method": "fixed_value",
                      "fixed_value": "alice"},
                     {"from_property": "Name", "to_property": "lastmodifier", "conversion_method": "fixed_value",
                      "fixed_value": "bob"},)");
    testsupport::WriteFile(mapping, items);
    // The engine reads the new model when it starts.
    platform.reset();
    db.Target().Exec("UPDATE meta_element SET meta = jsonb_set(meta, '{behaviors}', '[\"manageable_behavior\"]') "
                     "WHERE meta_type = 'class' AND internal_name = 'document'");
    platform = std::make_unique<testsupport::PlatformContext>(ws.Str(), db);
    db.Target().Exec("ALTER TABLE t_document ADD creator_object_id bigint, ADD lastmodifier_object_id bigint");
    db.Target().Exec("INSERT INTO plm_person (object_id, internal_name, name) VALUES (11, 'person', 'alice'), "
                     "(12, 'person', 'bob')");

    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_EQ(Query("SELECT DISTINCT creator, creator_object_id, lastmodifier, lastmodifier_object_id FROM t_document"),
              (Rows{{"alice", "11", "bob", "12"}}));
    // Revisions are not managed here.
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_revision WHERE creator IS NOT NULL"), (Rows{{"0"}}));
}

// A mapping folder that cannot be listed ends each strategy before any file;
// an empty one changes nothing.
TEST_F(DocumentStrategyTest, TheMappingFolderIsListedFirst)
{
    const std::filesystem::path folder = Version() / "document/class";
    const std::filesystem::path aside = Version() / "document/aside";
    std::filesystem::rename(folder, aside);
    {
        LogCapture log;
        EXPECT_EQ(InvokeStep("UpgradeDocument"), KELCode::FileError);
        EXPECT_TRUE(log.Has("CUpgradeDocumentStrategy2024::Invoke",
                            "CFileHelper::GetFilesOfDir path:" + folder.string() + KELHrText(KELCode::FileError)));
    }
    std::filesystem::create_directories(folder);
    ASSERT_EQ(InvokeStep("UpgradeDocument"), 200);
    EXPECT_FALSE(Exists("u_drawing"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_file WHERE file_type IS NOT NULL"), (Rows{{"1"}}));
}

// A failing file ends the step: the files before it stay committed, nothing
// of it is kept, and no snapshot rows are copied.
TEST_F(DocumentStrategyTest, AFailureKeepsTheFilesBeforeIt)
{
    // The revision file comes last in the folder; a middle table of another
    // layout refuses its rows.
    db.Target().Exec("CREATE TABLE U_DrawingRev (source_object_id int)");
    EXPECT_EQ(InvokeStep("UpgradeDocument"), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT count(*) FROM t_document"), (Rows{{"4"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_iteration"), (Rows{{"9"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_revision"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_drawingrev"), (Rows{{"0"}}));
    EXPECT_FALSE(Exists("uh_drawing"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_file WHERE file_type IS NOT NULL"), (Rows{{"1"}}));
}

}  // namespace
