// The history steps end to end, as the panel runs them through the strategy
// runner, after the base-data and data steps on the mapping fixture's
// installation: history rows under BOM baselines and snapshots, objects and a
// link only the history holds, a product that two role classes' middle tables
// record, the reversed link BOMLink, the snapshot classes (which keep no
// history) and their owners. File-class history, which the vault step
// migrates, is called on the migrator as that step calls it.
#include "testsupport/MappingFixture.h"

#include "UpgradeDataMgr2024.h"
#include "UpgradeHDataMgr2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/json.h"
#include "kel/log.h"

#include <filesystem>
#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

using Records = std::vector<std::pair<std::string, std::string>>;

// The element of the fixture whose 2024 history table holds no row
// (Document, which keeps no history, is not counted).
const Records::value_type kEmptyHistory = {"CUpgradeHDataMgr2024::UpgradeHLink",
                                           "table H_PARTDOC is empty, skipped. fromLink:PartDocLink"};

class HistoryDataStrategyTest : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        InstallData();
        ASSERT_EQ(InvokeStep("UpgradeBaseData"), 200);
        ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    }


    // Every row of the tables the history steps write, by table.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"plm_item_h", "plm_part_h", "plm_product_h", "plm_bom_h", "plm_part", "plm_product",
                                  "plm_bom", "u_item", "u_part", "u_product", "u_bomlink", "uh_item", "uh_part",
                                  "uh_product", "uh_bomlink", "t_snapshot"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2, 3");
        return tables;
    }

    // The "errormsg" records of the owner fill.
    static std::vector<testsupport::LogRecord> OwnerFillErrors(const LogCapture& log)
    {
        std::vector<testsupport::LogRecord> out;
        for (const auto& r : log.WithKey("errormsg"))
            if (r.function == "CUpgradeHDataMgr2024::UpdateSnapshot") out.push_back(r);
        return out;
    }

    // What the two history steps leave, however many runs they took; a failed
    // run has drawn product 9's first id from the sequence, which no rollback
    // gives back.
    void ExpectMigrated(const std::string& product9 = "1002")
    {
        // Base data: Item 101 under snapshot 801; Document has no history rows.
        EXPECT_EQ(Query("SELECT object_id, internal_name, snapshot_object_id, snapshot_internal_name, code, name, "
                        "extra FROM plm_item_h"),
                  (Rows{{"101", "item", "801", "snapshot", "I-101", "washer v1", std::nullopt}}));
        EXPECT_FALSE(Exists("uh_document"));

        // Part: 1 under both owners, 2 and 900 under the baseline; the rows
        // of an owner class that is neither, of a baseline not migrated and
        // of the product are not taken. Items, lookups and creators as for
        // the current data.
        EXPECT_EQ(Query("SELECT source_object_id, source_class_id, source_snapshot_object_id, source_snapshot_class_id, "
                        "internal_name, object_id, snapshot_object_id FROM uh_part ORDER BY 1, 3"),
                  (Rows{{"1", "1001", "701", "1400", "part", "1", "701"},
                        {"1", "1001", "801", "1401", "part", "1", "801"},
                        {"2", "1001", "701", "1400", "part", "2", "701"},
                        {"900", "1001", "701", "1400", "part", "900", "701"}}));
        EXPECT_EQ(Query("SELECT object_id, internal_name, snapshot_object_id, snapshot_internal_name, part_code, name, "
                        "qty, status, revision, is_latest, creator, creator_object_id, lastmodifier, "
                        "lastmodifier_object_id, class_name FROM plm_part_h ORDER BY 1, 3"),
                  (Rows{{"1", "part", "701", "snapshot", "P-", "bolt", "4", "draft", "A", "0", "alice", "11", "bob",
                         "12", "part"},
                        {"1", "part", "801", "snapshot", "P-", "bolt", "5", "released", "A", "-1", "alice", "11",
                         "alice", "11", "part"},
                        {"2", "part", "701", "snapshot", "P-", "nut", "9", "", "A", "-1", "bob", "12", std::nullopt,
                         std::nullopt, "part"},
                        {"900", "part", "701", "snapshot", "P-", "spring", "3", "", "A", "-1", "carol", std::nullopt,
                         std::nullopt, std::nullopt, "part"}}));
        // 900 exists only in the history: a middle-table row of its own,
        // marked, under its kept id; the current rows stay unmarked.
        EXPECT_EQ(Query("SELECT source_object_id, object_id, from_history_flag FROM u_part ORDER BY 1"),
                  (Rows{{"1", "1", "0"}, {"2", "2", "0"}, {"3", "3", "0"}, {"4", "4", "0"}, {"500", "500", "0"},
                        {"900", "900", "-1"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM plm_part"), (Rows{{"5"}}));

        // Product: 3 under the baseline; 9 only in the history, one drawn id
        // for its two snapshots.
        EXPECT_EQ(Query("SELECT source_object_id, object_id, from_history_flag FROM u_product ORDER BY 1"),
                  (Rows{{"3", "1000", "0"}, {"4", "1001", "0"}, {"9", product9, "-1"}}));
        EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, snapshot_internal_name, product_code, series, name, qty, "
                        "revision, is_latest, class_name FROM plm_product_h ORDER BY 1, 2"),
                  (Rows{{"1000", "701", "snapshot", "PR-3", "S0", "motor", "1", "A", "-1", "product"},
                        {product9, "801", "snapshot", "PR-9", "S9", "fan", "2", "A", "0", "product"},
                        {product9, "802", "snapshot", "PR-9", "S9", "fan", "3", "B", "-1", "product"}}));

        // BOMLink, reversed as its current rows: the 2024 role A is the new
        // role B. 12 reaches product 3 through Part's and Product's middle
        // tables and is mapped once; 16 exists only in the history.
        EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, source_rolea_id, source_roleb_id, "
                        "rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id FROM uh_bomlink "
                        "ORDER BY 1"),
                  (Rows{{"11", "701", "1", "2", "part", "2", "part", "1"},
                        {"12", "801", "1", "3", "part", "3", "part", "1"},
                        {"16", "801", "2", "500", "part", "500", "part", "2"}}));
        EXPECT_EQ(Query("SELECT u.source_object_id, h.internal_name, h.snapshot_object_id, h.rolea_object_id, "
                        "h.roleb_object_id, h.quantity, h.find_number FROM plm_bom_h h JOIN u_bomlink u "
                        "ON u.object_id = h.object_id ORDER BY 1"),
                  (Rows{{"11", "bom", "701", "2", "1", "3", "10"},
                        {"12", "bom", "801", "3", "1", "1", "20"},
                        {"16", "bom", "801", "500", "2", "2", "60"}}));
        // The history rows take the role ends of the link's current rows.
        EXPECT_EQ(Query("SELECT count(*) FROM plm_bom_h h JOIN plm_bom b ON b.object_id = h.object_id "
                        "WHERE b.rolea_object_id <> h.rolea_object_id OR b.roleb_object_id <> h.roleb_object_id"),
                  (Rows{{"0"}}));
        EXPECT_EQ(Query("SELECT object_id, rolea_object_id, roleb_object_id, from_history_flag FROM u_bomlink "
                        "WHERE source_object_id = 16"),
                  (Rows{{"5004", "500", "2", "-1"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM plm_bom"), (Rows{{"4"}}));
        EXPECT_FALSE(Exists("uh_partdoclink"));

        // The snapshot classes keep no history; their objects now have the
        // owners their targets were migrated to. 702's target class has no
        // middle table, 802's target no object; 803's owner was set before.
        EXPECT_FALSE(Exists("uh_bom"));
        EXPECT_FALSE(Exists("uh_snapshot"));
        EXPECT_EQ(Query("SELECT object_id, owner_object_id FROM t_snapshot ORDER BY 1"),
                  (Rows{{"701", "1"}, {"702", std::nullopt}, {"801", "1000"}, {"802", std::nullopt}, {"803", "42"}}));
    }
};

TEST_F(HistoryDataStrategyTest, HistoryStepsMapEachOwnersRowsAndASecondRunChangesNothing)
{
    db.Target().Exec("UPDATE t_snapshot SET owner_object_id = 42 WHERE object_id = 803");
    std::string result;
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeHBaseData", &result), 200) << result;
    ASSERT_EQ(InvokeStep("UpgradeHData", &result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectMigrated();
    const std::string missing = "middle table is not exist, ignored while table name = U_Person";
    ASSERT_EQ(OwnerFillErrors(log).size(), 1u);
    EXPECT_EQ(OwnerFillErrors(log)[0].text, missing);
    // PartDocLink has no history row: it is passed over with a record naming
    // its history table.
    EXPECT_EQ(log.Infos(), (Records{kEmptyHistory}));
    // The kept part ids moved the sequence above the history's largest id.
    EXPECT_EQ(Query("SELECT nextval('seq_id_part')"), (Rows{{"901"}}));

    // Run again: no row changes; Part, whose history holds rows no owner
    // mapped, is reported, the empty history again, and the target class
    // without a middle table again.
    const auto before = Tables();
    LogCapture again;
    ASSERT_EQ(InvokeStep("UpgradeHBaseData"), 200);
    ASSERT_EQ(InvokeStep("UpgradeHData"), 200);
    EXPECT_EQ(Tables(), before);
    EXPECT_EQ(again.Infos(),
              (Records{{"CUpgradeHDataMgr2024::UpgradeHClass",
                        "tableDataCount != middleDataCount. fromClass:Part tableDataHCount=7 middleHDataCount=4"},
                       kEmptyHistory}));
    ASSERT_EQ(again.WithKey("errormsg").size(), 1u);
    EXPECT_EQ(OwnerFillErrors(again).size(), 1u);
}

// Once the empty history has rows, a later run migrates them, the others
// staying as they are.
TEST_F(HistoryDataStrategyTest, AnEmptyHistoryIsMigratedByALaterRunOnceItHasRows)
{
    ASSERT_EQ(InvokeStep("UpgradeHBaseData"), 200);
    ASSERT_EQ(InvokeStep("UpgradeHData"), 200);
    EXPECT_FALSE(Exists("uh_partdoclink"));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_part_doc_h"), (Rows{{"0"}}));
    const auto before = Tables();

    db.Legacy().Exec("INSERT INTO h_partdoc VALUES (21, 2002, 1, 1001, 201, 1003, 801, 1401)");
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeHBaseData"), 200);
    ASSERT_EQ(InvokeStep("UpgradeHData"), 200);
    EXPECT_EQ(Query("SELECT object_id, snapshot_object_id, rolea_object_id, roleb_object_id FROM plm_part_doc_h"),
              (Rows{{"21", "801", "1", "201"}}));
    for (const Records::value_type& record : log.Infos())
        EXPECT_EQ(record.second.find("is empty"), std::string::npos) << record.second;
    EXPECT_EQ(Tables(), before);
}

// Product's copy fails: Part's history stays, nothing of Product's is kept
// (not its history middle table, nor its history-only object), BOMLink is not
// visited and no owner is filled. The next run completes the step.
TEST_F(HistoryDataStrategyTest, AFailedElementKeepsNothingOfItAndTheNextRunCompletesTheStep)
{
    db.Target().Exec("UPDATE t_snapshot SET owner_object_id = 42 WHERE object_id = 803");
    ASSERT_EQ(InvokeStep("UpgradeHBaseData"), 200);
    db.Target().Exec("ALTER TABLE plm_product_h RENAME TO plm_product_h_away");
    EXPECT_EQ(InvokeStep("UpgradeHData"), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT count(*) FROM uh_part"), (Rows{{"4"}}));
    EXPECT_FALSE(Exists("uh_product"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_product"), (Rows{{"2"}}));
    EXPECT_FALSE(Exists("uh_bomlink"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_snapshot WHERE owner_object_id IS NOT NULL"), (Rows{{"1"}}));

    db.Target().Exec("ALTER TABLE plm_product_h_away RENAME TO plm_product_h");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeHData", &result), 200) << result;
    ExpectMigrated("1003");
}

// The link folder is listed only once every class's history is done: its
// failure ends the step with its record, the classes stay migrated and no
// owner is filled.
TEST_F(HistoryDataStrategyTest, ALinkFolderThatCannotBeListedEndsTheStepAfterTheClasses)
{
    const std::filesystem::path folder = Version() / "data/link";
    std::filesystem::remove_all(folder);
    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeHData"), KELCode::FileError);
    const std::string text = "CFileHelper::GetFilesOfDir path:" + folder.string() + KELHrText(KELCode::FileError);
    EXPECT_TRUE(log.Has("CUpgradeHDataStrategy2024::Invoke", text)) << text;
    EXPECT_EQ(Query("SELECT count(*) FROM plm_part_h"), (Rows{{"4"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_product_h"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_snapshot WHERE owner_object_id IS NOT NULL"), (Rows{{"0"}}));
}

// A file's history, as the vault step migrates it: one location per file and
// snapshot (301 lay in both vaults under 801), the compression flag of each
// snapshot, and one middle-table row for 305, whose flag changed between its
// snapshots and which only the history holds.
TEST_F(HistoryDataStrategyTest, FileClassHistoryKeepsOneRowPerFileAndSnapshot)
{
    CHandlerContext handler;
    CMigrationState state;
    InitializeContexts(handler, state);
    CUpgradeDataMgr2024(handler, state).UpgradeFile(VersionFile("vault/class/fileobject.json"));
    CUpgradeHDataMgr2024 mgr(handler, state);
    mgr.UpgradeHFile(VersionFile("vault/class/fileobject.json"));

    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, object_id, compressflag, vault, from_history_flag "
                    "FROM u_fileobject ORDER BY 1"),
              (Rows{{"301", "1100", "301", "0", "main", "0"},
                    {"302", "1101", "302", "1", std::nullopt, "0"},
                    {"304", "1101", "304", "0", "main", "0"},
                    {"305", "1101", "305", "1", std::nullopt, "-1"}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_snapshot_object_id, object_id, snapshot_object_id, compressflag, "
                    "file_type, vault, virtual_disk, path, file_name FROM uh_fileobject ORDER BY 1, 2"),
              (Rows{{"301", "701", "301", "701", "0", "pdf", "main", "disk1", "/a", "f301-1.bin"},
                    {"301", "801", "301", "801", "2", "final.pdf", "main", "disk1", "/a", "f301-2.bin"},
                    {"305", "701", "305", "701", "0", "txt", "main", "disk1", "/a", "f305-1.bin"},
                    {"305", "802", "305", "802", "1", "txt", std::nullopt, std::nullopt, std::nullopt,
                     "f305-2.bin"}}));
    EXPECT_EQ(Query("SELECT object_id, internal_name, snapshot_object_id, snapshot_internal_name, file_name, vault, "
                    "virtual_disk, path, file_type, compressflag FROM plm_file_object_h ORDER BY 1, 3"),
              (Rows{{"301", "file_object", "701", "snapshot", "f301-1.bin", "main", "disk1", "/a", "pdf", "0"},
                    {"301", "file_object", "801", "snapshot", "f301-2.bin", "main", "disk1", "/a", "final.pdf", "2"},
                    {"305", "file_object", "701", "snapshot", "f305-1.bin", "main", "disk1", "/a", "txt", "0"},
                    {"305", "file_object", "802", "snapshot", "f305-2.bin", std::nullopt, std::nullopt,
                     std::nullopt, "txt", "1"}}));
    // The kept ids moved the sequence above the history's largest file id.
    EXPECT_EQ(Query("SELECT nextval('seq_id_file_object')"), (Rows{{"306"}}));

    // Done once: a second call writes nothing.
    const Rows before = Query("SELECT * FROM plm_file_object_h ORDER BY 1, 3");
    mgr.UpgradeHFile(VersionFile("vault/class/fileobject.json"));
    EXPECT_EQ(Query("SELECT * FROM plm_file_object_h ORDER BY 1, 3"), before);
    EXPECT_EQ(Query("SELECT count(*) FROM uh_fileobject"), (Rows{{"4"}}));
}

}  // namespace
