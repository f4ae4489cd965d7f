// The completion of document revisions and iterations, current and per
// snapshot: end to end through the strategy runner on the product-data
// fixture's documents (sql/revisions.sql, with the 2024 marks of
// sql/revisions_legacy.sql), and the paged read of the masters.
#include "ProductDataFixture.h"

#include "UpgradeHIsDocConceptRevItrStrategy2024.h"
#include "UpgradeIsDocConceptRevItrStrategy2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/query.h"

namespace {

using testsupport::LogCapture;
using testsupport::Row;
using testsupport::Rows;

constexpr int32_t kDataError = static_cast<int32_t>(0xA4C0002E);
const std::nullopt_t none = std::nullopt;

class DocumentRevisionTest : public coremovertest::ProductDataFixture {
protected:
    void SetUp() override
    {
        ProductDataFixture::SetUp();
        const std::filesystem::path sql = std::filesystem::path(UPGRADE_FIXTURES_DIR) / "productdata/sql";
        db.Legacy().Exec(testsupport::ReadFile(sql / "revisions_legacy.sql"));
        db.Target().Exec(testsupport::ReadFile(sql / "revisions.sql"));
    }

    // Every row of the documents, their revisions and iterations, current and history.
    Rows Documents()
    {
        Rows rows;
        for (const char* table : {"t_document", "t_document_revision", "t_document_iteration", "t_document_h",
                                  "t_document_revision_h", "t_document_iteration_h"})
            for (Row& row : Query(std::string("SELECT * FROM ") + table + " ORDER BY 1"))
                rows.push_back(std::move(row));
        return rows;
    }
    Row Flags(const std::string& table, const std::string& id, const char* snapshot = nullptr)
    {
        Rows rows = Query("SELECT latest_flag, valid_flag FROM " + table + " WHERE object_id = " + id +
                          (snapshot ? std::string(" AND snapshot_object_id = ") + snapshot : std::string()));
        return rows.size() == 1 ? rows[0] : Row{"no single row"};
    }
};

// The flags of every state and pair of marks; the master's values reach its
// revisions and iterations, and the current ones reach the master.
TEST_F(DocumentRevisionTest, FlagsReleaseDataAndCopiedValuesFollowTheStateAndTheMarks)
{
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeDocumentRevisions", &result), 200) << result;
    EXPECT_EQ(result, "{}");

    struct Case {
        const char* what;
        const char* revision;
        const char* iteration;
        Row revisionFlags;
        Row iterationFlags;
    };
    const Row yesNo{"-1", "0"}, yesYes{"-1", "-1"}, noNo{"0", "0"};
    const std::vector<Case> cases = {
        {"design, current revision and iteration", "611", "6111", yesNo, yesNo},
        {"design, current revision", "611", "6112", yesNo, noNo},
        {"design, current iteration of an older revision", "612", "6121", noNo, yesNo},
        {"design, neither", "612", "6122", noNo, noNo},
        {"release, current revision and iteration", "621", "6211", yesYes, yesYes},
        {"release, current revision", "621", "6212", yesYes, noNo},
        {"release, current iteration of an older revision", "622", "6221", noNo, yesNo},
        {"release, neither", "622", "6222", noNo, noNo},
        // the current iteration stays valid, its revision does not
        {"archive, current revision and iteration", "631", "6311", yesNo, yesYes},
        {"archive, current revision", "631", "6312", yesNo, noNo},
        {"archive, current iteration of an older revision", "632", "6321", noNo, yesNo},
        {"archive, neither", "632", "6322", noNo, noNo},
        {"lock, current revision and iteration", "641", "6411", yesNo, yesNo},
        {"lock, current revision (a recycled iteration)", "641", "6412", yesNo, noNo},
        {"lock, current iteration of an older revision", "642", "6421", noNo, yesNo},
        {"lock, neither", "642", "6422", noNo, noNo},
        // seeded all true: no flag changes
        {"another state, current revision and iteration", "651", "6511", yesYes, yesYes},
        {"another state, neither", "652", "6522", yesYes, yesYes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(Flags("t_document_revision", c.revision), c.revisionFlags);
        EXPECT_EQ(Flags("t_document_iteration", c.iteration), c.iterationFlags);
    }

    // Release data only where the table asks for it: the first date of the
    // description, the person named by the last modifier.
    EXPECT_EQ(Query("SELECT object_id, release_description, releaser_internal_name, release_datetime, "
                    "releaser_object_id FROM t_document_revision WHERE releaser_internal_name IS NOT NULL ORDER BY 1"),
              (Rows{{"612", "checked 2023-04-05 06:07:08 and 2024-01-01 00:00:00", "person", "2023-04-05 06:07:08",
                     "5000000000"},
                    {"621", "release note without date", "person", none, "11"},
                    // a date that does not exist; no such person
                    {"622", "done 2023-13-45 10:00:00", "person", none, none},
                    {"642", "", "person", none, none}}));
    EXPECT_EQ(Query("SELECT object_id, reason FROM t_document_iteration WHERE reason IS NOT NULL ORDER BY 1"),
              (Rows{{"6121", "checked 2023-04-05 06:07:08 and 2024-01-01 00:00:00"},
                    {"6211", "release note without date"},
                    {"6221", "done 2023-13-45 10:00:00"},
                    {"6421", ""}}));

    // Copied values; 613 has no iteration and 506 no revision: untouched.
    EXPECT_EQ(Query("SELECT object_id, source_revision_internal_name, master_internal_name, master_object_id, "
                    "security_level, file_size, lastmodifier FROM t_document_revision WHERE object_id > 600 ORDER BY 1"),
              (Rows{{"611", "document_revision", "document", "501", "secret", "1100", " "},
                    {"612", "document_revision", "document", "501", "secret", "1200", "x"},
                    {"613", none, none, none, none, none, "x"},
                    {"621", "document_revision", "document", "3000000000", "internal", "2100", "x"},
                    {"622", "document_revision", "document", "3000000000", "internal", "2200", "x"},
                    {"631", "document_revision", "document", "503", "public", "3100", "x"},
                    {"632", "document_revision", "document", "503", "public", "3200", "x"},
                    {"641", "document_revision", "document", "504", "secret", "4100", "x"},
                    {"642", "document_revision", "document", "504", "secret", "4200", "x"},
                    // its current iteration has no file size
                    {"651", "document_revision", "document", "505", "public", none, "x"},
                    {"652", "document_revision", "document", "505", "public", "5200", "x"}}));
    EXPECT_EQ(Query("SELECT object_id, current_revision_number, file_size, lastmodifier FROM t_document ORDER BY 1"),
              (Rows{{"501", "B", "1100", "alice"},
                    {"503", "B", "3100", "carol"},
                    {"504", "B", "4100", " "},
                    {"505", "B", "77", "dave"},
                    {"506", none, none, none},
                    {"3000000000", "B", "2100", " "}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_iteration WHERE security_level IS NULL"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT object_id, security_level, lastmodifier FROM t_document_iteration "
                    "WHERE object_id IN (6211, 6421) ORDER BY 1"),
              (Rows{{"6211", "internal", "alice"}, {"6421", "secret", " "}}));
    // The history is not touched.
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_revision_h WHERE latest_flag IS NOT NULL"), (Rows{{"0"}}));

    const Rows after = Documents();
    ASSERT_EQ(InvokeStep("UpgradeDocumentRevisions", &result), 200) << result;
    EXPECT_EQ(Documents(), after);
}

// A file listed before the data step's own mapping of "document_to_revision"
// wins, and without kept ids no revision counts as current.
TEST_F(DocumentRevisionTest, TheFirstMappingOfALinkIsUsedAndWithoutKeptIdsNoMarkIsRead)
{
    testsupport::WriteFile(Version() / "data/link/a_docrevision.json",
                           R"({"from_link": "DocRevision", "to_link": "document_to_revision", "keep_id": false})");
    db.Legacy().Exec("DELETE FROM t_docrev");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeDocumentRevisions", &result), 200) << result;
    EXPECT_EQ(Flags("t_document_revision", "621"), (Row{"0", "0"}));
    EXPECT_EQ(Flags("t_document_iteration", "6211"), (Row{"-1", "0"}));
    EXPECT_EQ(Query("SELECT current_revision_number FROM t_document WHERE object_id = 3000000000"), (Rows{{none}}));
    // The iterations' marks are still read.
    EXPECT_EQ(Flags("t_document_iteration", "6212"), (Row{"0", "0"}));
}

// Each failure ends the step with its code and leaves every document as it was.
TEST_F(DocumentRevisionTest, AFailureStoresNothing)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t code;
        std::string function;
        std::string text;
    };
    const std::string folder = (Version() / "data/link").string();
    const std::vector<Case> cases = {
        {"a 2024 link row missing under kept ids", [&] { db.Legacy().Exec("DELETE FROM t_revitr WHERE obj_id = 26421"); },
         kDataError, "CUpgradeIsDocConceptRevItrStrategy2024::GetCurrentRevOrItrFrom24Link",
         "Database data is not true! There is no data,sql is <select * from T_REVITR where obj_id=26421>"
         "<hr=0xA4C0002E>"},
        {"a mapping folder that cannot be listed", [&] { std::filesystem::remove_all(folder); }, KELCode::FileError,
         "CUpgradeIsDocConceptRevItrStrategy2024::Invoke",
         "CFileHelper::GetFilesOfDir path:" + folder + KELHrText(KELCode::FileError)},
    };
    const Rows before = Documents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        LogCapture log;
        EXPECT_EQ(InvokeStep("UpgradeDocumentRevisions"), c.code);
        EXPECT_TRUE(log.Has(c.function, c.text)) << c.text;
        EXPECT_EQ(Documents(), before);
    }
}

// Every snapshot's documents in their history rows, each snapshot in a
// transaction of its own; the handler context's snapshot comes back. The
// links' history was not migrated here (no "UH_" table): the marks are read
// by link id alone, and each such read is recorded.
TEST_F(DocumentRevisionTest, EachSnapshotIsCompletedInItsHistoryRows)
{
    const Rows current = Query("SELECT * FROM t_document_revision ORDER BY 1");
    CHandlerContext handler;
    CMigrationState state;
    InitializeContexts(handler, state);
    LogCapture log;
    CUpgradeHIsDocConceptRevItrStrategy2024().Invoke(handler, state);
    EXPECT_EQ(handler.GetSnapshot(), nullptr);
    EXPECT_EQ(handler.GetRecycleMode(), RECYCLE_EXCLUDE);
    std::vector<std::string> texts;
    for (const auto& r : log.WithKey("infomsg")) {
        EXPECT_EQ(r.function, "CUpgradeHIsDocConceptRevItrStrategy2024::Invoke");
        EXPECT_EQ(r.level, KELLogLevel::Info);
        texts.push_back(r.text);
    }
    auto byId = [](const char* middleTable, const char* link, const char* from, const char* snapshot) {
        return std::string("history midTable ") + middleTable + " is not exist, the marks of link " + link +
               " are read by link id alone. fromLink:" + from + " snapshot:" + snapshot;
    };
    EXPECT_EQ(texts, (std::vector<std::string>{
                         byId("UH_DocRevision", "document_to_revision", "DocRevision", "701"),
                         byId("UH_RevIteration", "document_revision_to_iteration", "RevIteration", "701"),
                         byId("UH_DocRevision", "document_to_revision", "DocRevision", "702"),
                         byId("UH_RevIteration", "document_revision_to_iteration", "RevIteration", "702")}));

    // 701: in design, one revision.
    EXPECT_EQ(Flags("t_document_revision_h", "611", "701"), (Row{"-1", "0"}));
    EXPECT_EQ(Flags("t_document_iteration_h", "6111", "701"), (Row{"-1", "0"}));
    EXPECT_EQ(Flags("t_document_iteration_h", "6112", "701"), (Row{"0", "0"}));
    // 702: released; the releaser is one of the snapshot's persons.
    EXPECT_EQ(Flags("t_document_revision_h", "611", "702"), (Row{"-1", "-1"}));
    EXPECT_EQ(Flags("t_document_iteration_h", "6111", "702"), (Row{"-1", "-1"}));
    EXPECT_EQ(Flags("t_document_iteration_h", "6112", "702"), (Row{"0", "0"}));
    EXPECT_EQ(Flags("t_document_revision_h", "612", "702"), (Row{"0", "0"}));
    EXPECT_EQ(Flags("t_document_iteration_h", "6121", "702"), (Row{"-1", "0"}));
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, release_description, release_datetime, releaser_object_id, "
                    "master_object_id, security_level, file_size, lastmodifier FROM t_document_revision_h ORDER BY 1, 2"),
              (Rows{{"611", "701", none, none, none, "501", "secret", "1100", " "},
                    {"611", "702", "released 2023-06-07 08:09:10", "2023-06-07 08:09:10", "5000000000", "501",
                     "top secret", "1150", "x"},
                    {"612", "702", "next", none, none, "501", "top secret", "1200", "x"}}));
    EXPECT_EQ(Query("SELECT snapshot_object_id, current_revision_number, file_size FROM t_document_h ORDER BY 1"),
              (Rows{{"701", "B", "1100"}, {"702", "B", "1150"}}));
    EXPECT_EQ(Query("SELECT * FROM t_document_revision ORDER BY 1"), current);
}

// A history link row is one per snapshot: the marks come from the row of the
// 2024 snapshot the new one was made from (as the links' history middle tables
// recorded it), whatever order the rows are stored in. Here revision 611 is
// current in 801 (new 701) and 612 instead of it in 802 (new 702).
TEST_F(DocumentRevisionTest, EachSnapshotReadsTheMarksOfItsOwn2024Snapshot)
{
    db.Target().Exec(
        "CREATE TABLE UH_DocRevision (source_object_id int, source_snapshot_object_id int, "
        "source_snapshot_class_id int, object_id bigint, snapshot_object_id bigint);"
        "INSERT INTO UH_DocRevision VALUES (10611, 801, 1700, 10611, 701), (10611, 802, 1700, 10611, 702), "
        "(10612, 802, 1700, 10612, 702);"
        "CREATE TABLE UH_RevIteration (LIKE UH_DocRevision);");
    db.Target().Exec("INSERT INTO UH_RevIteration VALUES (26111, 801, 1700, 26111, 701), (26112, 801, 1700, 26112, 701), "
                     "(26111, 802, 1700, 26111, 702), (26112, 802, 1700, 26112, 702), (26121, 802, 1700, 26121, 702)");
    struct Case {
        const char* order;
        const char* rows;
    };
    const Case cases[] = {
        {"801 first", "(10611, 2031, 801, 1700, 501, 1003, 611, 1004, 1), (10611, 2031, 802, 1700, 501, 1003, 611, "
                      "1004, 0), (10612, 2031, 802, 1700, 501, 1003, 612, 1004, 1)"},
        {"802 first", "(10612, 2031, 802, 1700, 501, 1003, 612, 1004, 1), (10611, 2031, 802, 1700, 501, 1003, 611, "
                      "1004, 0), (10611, 2031, 801, 1700, 501, 1003, 611, 1004, 1)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.order);
        db.Legacy().Exec(std::string("TRUNCATE h_docrev; INSERT INTO h_docrev VALUES ") + c.rows);
        db.Target().Exec("UPDATE t_document_revision_h SET latest_flag = NULL, valid_flag = NULL");
        for (int run = 1; run <= 2; ++run) {
            SCOPED_TRACE("run " + std::to_string(run));
            std::string result;
            LogCapture log;
            ASSERT_EQ(InvokeStep("UpgradeHDocumentRevisions", &result), 200) << result;
            EXPECT_TRUE(log.WithKey("infomsg").empty());
            // 701 is in design: its current revision is latest, not valid.
            EXPECT_EQ(Flags("t_document_revision_h", "611", "701"), (Row{"-1", "0"}));
            // 702 is released: 612 is its current revision, 611 an old one.
            EXPECT_EQ(Flags("t_document_revision_h", "611", "702"), (Row{"0", "0"}));
            EXPECT_EQ(Flags("t_document_revision_h", "612", "702"), (Row{"-1", "-1"}));
            EXPECT_EQ(Query("SELECT snapshot_object_id, current_revision_number FROM t_document_h ORDER BY 1"),
                      (Rows{{"701", "B"}, {"702", "A"}}));
        }
    }
}

// A failure in the second snapshot leaves the first one's work committed.
TEST_F(DocumentRevisionTest, AFailureInALaterSnapshotKeepsTheEarlierOnes)
{
    db.Legacy().Exec("DELETE FROM h_revitr WHERE obj_id = 26121");
    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeHDocumentRevisions"), kDataError);
    EXPECT_TRUE(log.Has("CUpgradeIsDocConceptRevItrStrategy2024::GetCurrentRevOrItrFrom24Link",
                        "Database data is not true! There is no data,sql is <select * from H_REVITR where "
                        "obj_id=26121><hr=0xA4C0002E>"));
    EXPECT_EQ(Query("SELECT snapshot_object_id, latest_flag FROM t_document_revision_h ORDER BY 1, 2"),
              (Rows{{"701", "-1"}, {"702", none}, {"702", none}}));
}

// Without snapshots the history step reads and writes nothing.
TEST_F(DocumentRevisionTest, WithoutSnapshotsTheHistoryStepDoesNothing)
{
    db.Target().Exec("DELETE FROM t_snapshot");
    db.Legacy().Exec("DROP TABLE h_docrev");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeHDocumentRevisions", &result), 200) << result;
    EXPECT_EQ(Query("SELECT count(*) FROM t_document_revision_h WHERE latest_flag IS NOT NULL"), (Rows{{"0"}}));
}

// The masters are read in pages of 40000: as many as the count needs.
class ExposedRevisionStrategy : public CUpgradeIsDocConceptRevItrStrategy2024 {
public:
    using CUpgradeIsDocConceptRevItrStrategy2024::QueryAllObjsByPage;
};

TEST_F(DocumentRevisionTest, MastersAreReadInPagesOf40000)
{
    struct Case {
        int64_t count;
        std::vector<int64_t> offsets;
    };
    const Case cases[] = {{0, {}}, {3, {0}}, {80000, {0, 40000}}, {80001, {0, 40000, 80000}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const auto connection = CRecordingConnection::Create(DBTYPE_POSTGRESQL);
        CHandlerContext handler;
        handler.Initialize(connection);
        CSimpleQueryStrategy strategy;
        strategy.SetQueryClass("document");
        std::vector<std::shared_ptr<CEntity>> masters;
        ExposedRevisionStrategy().QueryAllObjsByPage(handler, c.count, strategy, "document", masters);
        std::vector<int64_t> offsets;
        for (const RecordedStatement& s : connection->Statements()) {
            ASSERT_GE(s.parameters.size(), 2u);
            EXPECT_EQ(s.parameters[s.parameters.size() - 2].value, DBVariantValue(int64_t{40000}));
            offsets.push_back(s.parameters.back().value.intVal);
        }
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_TRUE(masters.empty());
    }

    // On the installation every object of a page arrives once.
    CHandlerContext handler;
    handler.Initialize();
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("document");
    std::vector<std::shared_ptr<CEntity>> masters;
    ExposedRevisionStrategy().QueryAllObjsByPage(handler, 6, strategy, "document", masters);
    std::vector<int64_t> ids;
    for (const auto& m : masters) ids.push_back(m->GetObjectId());
    EXPECT_EQ(ids, (std::vector<int64_t>{501, 503, 504, 505, 506, 3000000000}));
    EXPECT_EQ(masters.back()->GetStringValue("security_level"), "internal");
}

}  // namespace
