// The base-data and data steps end to end, as the panel runs them through the
// strategy runner, on the mapping fixture's installation: a class hierarchy
// (Item > Part > Product, with the products in Part's table too), Document,
// and the links BOMLink (reversed, drawn ids, links without a role-A object) and
// PartDocLink (kept ids), migrated into the new tables of the fixture.
#include "testsupport/MappingFixture.h"

#include "MappingFolderRun.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <filesystem>
#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class DataStrategyTest : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        MappingFixture::SetUp();
        InstallData();
    }

    // Every row of the tables a step writes, by table.
    std::map<std::string, Rows> Snapshot()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"plm_item", "plm_document", "plm_part", "plm_product", "plm_bom", "plm_part_doc",
                                  "u_item", "u_document", "u_part", "u_product", "u_bomlink", "u_partdoclink",
                                  "u_class_mapping", "t_snapshot", "u_bom", "u_snapshot"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
        return tables;
    }

    // What the two steps leave, however many runs they took.
    void ExpectMigrated()
    {
        // Base data, ids kept; Item's "extra" (json) as it was.
        EXPECT_EQ(Query("SELECT object_id, internal_name, code, name, extra FROM plm_item ORDER BY 1"),
                  (Rows{{"101", "item", "I-101", "washer", R"({"size": 8})"},
                        {"102", "item", "I-102", std::nullopt, std::nullopt}}));
        // The document type through its value list; the revision from
        // Document's own column; "is_latest" mapped to the database's booleans.
        EXPECT_EQ(Query("SELECT object_id, internal_name, code, name, doc_type, revision, is_latest FROM plm_document "
                        "ORDER BY 1"),
                  (Rows{{"201", "Document", "D-201", "spec", "drawing", "r1", "-1"},
                        {"202", "Document", "D-202", "manual", "manual", "r2", "0"},
                        {"203", "Document", "D-203", "note", "other", "r1", "-1"}}));
        // Part's own items, Item's, then the behaviours'; the installed part 2
        // keeps its row; creators and modifiers found by name; lookup values
        // not in the list become empty text.
        EXPECT_EQ(Query("SELECT object_id, internal_name, part_code, name, qty, status, revision, is_latest, creator, "
                        "creator_object_id, lastmodifier, lastmodifier_object_id, class_name FROM plm_part ORDER BY 1"),
                  (Rows{{"1", "part", "P-", "bolt", "5", "draft", "A", "-1", "alice", "11", "bob", "12", "part"},
                        {"2", "part", std::nullopt, "installed", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
                        {"3", "part", "P-", "motor", "1", "", "A", "-1", "carol", std::nullopt, std::nullopt,
                         std::nullopt, "part"},
                        {"4", "part", "P-", "pump", "2", "released", "B", "0", "alice", "11", "alice", "11", "part"},
                        {"500", "part", "P-", "gear", "7", "", "C", "0", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, "part"}}));
        EXPECT_EQ(Query("SELECT source_object_id, object_id FROM u_part ORDER BY 1"),
                  (Rows{{"1", "1"}, {"2", "2"}, {"3", "3"}, {"4", "4"}, {"500", "500"}}));
        // Product: ids drawn from its sequence, Part's items through the parent file.
        EXPECT_EQ(Query("SELECT u.source_object_id, p.internal_name, p.product_code, p.series, p.name, p.qty, p.status, "
                        "p.class_name, p.revision, p.is_latest FROM plm_product p JOIN u_product u "
                        "ON u.object_id = p.object_id ORDER BY 1"),
                  (Rows{{"3", "product", "PR-3", "S1", "motor", "1", "", "product", "A", "-1"},
                        {"4", "product", "PR-4", "S2", "pump", "2", "released", "product", "B", "0"}}));
        EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM plm_product"), (Rows{{"1000", "1001"}}));

        // BOMLink, reversed: the 2024 role A is the new role B. 12 is recorded once
        // though both Part's and Product's middle tables hold product 3; 13 and
        // 14 have no role-A object (object id 0, their mapped class); 15 leads
        // to no part and is not migrated.
        EXPECT_EQ(Query("SELECT u.source_object_id, b.internal_name, b.rolea_internal_name, b.rolea_object_id, "
                        "b.roleb_internal_name, b.roleb_object_id, b.quantity, b.find_number FROM plm_bom b "
                        "JOIN u_bomlink u ON u.object_id = b.object_id ORDER BY 1"),
                  (Rows{{"11", "bom", "part", "2", "part", "1", "2", "10"},
                        {"12", "bom", "part", "3", "part", "1", "1", "20"},
                        {"13", "bom", "part", "2", "part", "0", "4", "30"},
                        {"14", "bom", "part", "1", "item", "0", "1.5", "40"}}));
        // Drawn ids: the links without a role-A object first, Item's before Part's.
        EXPECT_EQ(Query("SELECT source_object_id, object_id FROM u_bomlink WHERE source_rolea_id = 0 ORDER BY 1"),
                  (Rows{{"13", "5001"}, {"14", "5000"}}));
        EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM plm_bom"), (Rows{{"5000", "5003"}}));
        // PartDocLink, ids kept; 22 starts at product 4, recorded once.
        EXPECT_EQ(Query("SELECT object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                        "roleb_internal_name FROM plm_part_doc ORDER BY 1"),
                  (Rows{{"21", "part_doc", "1", "part", "201", "Document"},
                        {"22", "part_doc", "4", "part", "202", "Document"},
                        {"600", "part_doc", "2", "part", "203", "Document"}}));
        // The snapshot objects of both 2024 snapshot classes, ids kept; their
        // owners are the history step's.
        EXPECT_EQ(Query("SELECT object_id, internal_name, name, owner_object_id FROM t_snapshot ORDER BY 1"),
                  (Rows{{"701", "snapshot", "baseline A", std::nullopt},
                        {"702", "snapshot", "baseline P", std::nullopt},
                        {"801", "snapshot", "release 1", std::nullopt},
                        {"802", "snapshot", "release 2", std::nullopt},
                        {"803", "snapshot", "release 3", std::nullopt}}));
        EXPECT_EQ(Query("SELECT source_class_id, internal_name FROM u_class_mapping ORDER BY 1"),
                  (Rows{{"1000", "item"}, {"1001", "part"}, {"1003", "Document"}}));
    }
};

TEST_F(DataStrategyTest, BaseDataThenDataMigrateEveryElementAndASecondRunChangesNothing)
{
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeBaseData", &result), 200) << result;
    ASSERT_EQ(InvokeStep("UpgradeData", &result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectMigrated();

    // Run again: no row changes; only the link whose 2024 count differs from
    // its middle table's is reported.
    const auto before = Snapshot();
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeBaseData"), 200);
    ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(log.WithKey("errormsg").empty());
    const auto info = log.WithKey("infomsg");
    ASSERT_EQ(info.size(), 1u);
    EXPECT_EQ(info[0].function, "CUpgradeDataMgr2024::UpgradeLink");
    EXPECT_EQ(info[0].text, "tableDataCount != middleDataCount. fromLink:BOMLink tableDataCount=5 middleDataCount=4");
    EXPECT_EQ(info[0].level, KELLogLevel::Info);

    // Kept ids moved each sequence above the largest 2024 id; drawn ones were
    // taken from it. PartDocLink's second fill drew 601 to compare, and the
    // migrator's session holds 602 and 603 in the sequence's cache.
    EXPECT_EQ(Query("SELECT nextval('seq_id_item'), nextval('seq_id_document'), nextval('seq_id_part'), "
                    "nextval('seq_id_part_doc'), nextval('seq_id_product'), nextval('seq_id_bom')"),
              (Rows{{"103", "204", "501", "604", "1002", "5004"}}));
}

// The data step's first link (BOMLink) fails: the classes stay migrated,
// nothing of BOMLink is kept (its middle table neither), PartDocLink is not
// visited. The next run migrates the rest.
TEST_F(DataStrategyTest, AFailedElementKeepsTheOnesBeforeItAndTheNextRunCompletesTheStep)
{
    ASSERT_EQ(InvokeStep("UpgradeBaseData"), 200);
    db.Target().Exec("DROP SEQUENCE seq_id_bom");
    EXPECT_EQ(InvokeStep("UpgradeData"), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT count(*) FROM plm_part"), (Rows{{"5"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_product"), (Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM plm_bom"), (Rows{{"0"}}));
    EXPECT_FALSE(Exists("u_bomlink"));
    EXPECT_FALSE(Exists("u_partdoclink"));

    db.Target().Exec("CREATE SEQUENCE seq_id_bom START WITH 5000");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeData", &result), 200) << result;
    ExpectMigrated();
}

// A folder that cannot be listed ends the step with its record; the folders
// walked before it stay migrated.
TEST_F(DataStrategyTest, AFolderThatCannotBeListedEndsTheStep)
{
    struct Case {
        const char* step;
        const char* folder;  // removed before the step
        const char* function;
        const char* migrated;  // a table the step filled before the failure, or none
    };
    const Case cases[] = {
        {"UpgradeBaseData", "basedata/class", "CUpgradeBaseDataStrategy2024::Invoke", nullptr},
        {"UpgradeData", "data/link", "CUpgradeDataStrategy2024::Invoke", "plm_product"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        const std::filesystem::path folder = Version() / c.folder;
        std::filesystem::remove_all(folder);
        LogCapture log;
        EXPECT_EQ(InvokeStep(c.step), KELCode::FileError);
        const std::string text = "CFileHelper::GetFilesOfDir path:" + folder.string() + KELHrText(KELCode::FileError);
        EXPECT_TRUE(log.Has(c.function, text)) << text;
        if (c.migrated) {
            EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + c.migrated), (Rows{{"2"}}));
        }
    }
    EXPECT_EQ(Query("SELECT count(*) FROM plm_item"), (Rows{{"0"}}));
}

TEST(MappingFolderRun, OnlyAnElementOverFiveMinutesIsReported)
{
    struct Case {
        int64_t seconds;
        const char* kind;  // nullptr: the owner fill of the history step
        std::string text;  // empty: no record
    };
    const Case cases[] = {
        {0, "class", ""},
        {300, "class", ""},
        {301, "class", "upgrade time:301 class:/v/data/class/part.json"},
        {7200, "link", "upgrade time:7200 link:/v/data/class/part.json"},
        {300, nullptr, ""},
        {301, nullptr, "update bom owner time:301"},
    };
    const CMappingFolderRun run("CUpgradeDataStrategy2024::Invoke");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.seconds);
        LogCapture log;
        if (c.kind)
            run.ReportDuration(c.seconds, c.kind, "/v/data/class/part.json");
        else
            run.ReportSlow(c.seconds, "update bom owner time:");
        const auto records = log.Records();
        ASSERT_EQ(records.size(), c.text.empty() ? 0u : 1u);
        if (c.text.empty()) continue;
        EXPECT_EQ(records[0].key, "tickmsg");
        EXPECT_EQ(records[0].level, KELLogLevel::Error);
        EXPECT_EQ(records[0].function, "CUpgradeDataStrategy2024::Invoke");
        EXPECT_EQ(records[0].text, c.text);
    }
}

}  // namespace
