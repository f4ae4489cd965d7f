// The process BOM, part and process-part strategies end to end, as the panel
// runs them through the strategy runner, on the process-data fixture: three
// products (one with a process BOM already), parts of two part source types,
// process parts of two source types (an empty match column, a match, a
// number equal to a part of the other type only, two onto one part with other
// states, a source type the rule does not list), and the 2024 product-part and
// part-part links.
#include "testsupport/MappingFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <filesystem>
#include <fstream>
#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// The installation of the process-data fixture.
class ProcessDataStrategyTest : public coremovertest::MappingFixture {
protected:
    void SetUp() override
    {
        // The shared 2024 model, the mapping fixture's snapshot-owner classes
        // (which the history migrator asks for), this fixture's Part and
        // PBOMPart.
        Install("processdata", {"meta2024", "mapping/meta2024", "processdata/meta2024"});
        InstallData("processdata");
    }

    // Every row of the tables the strategies write, by table.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"t_part", "t_part_h", "t_cbom", "t_pbom", "t_product_to_bom", "t_pbom_to_bom_item",
                                  "t_pbom_item_to_child", "u_need_create_cbom", "u_need_create_pbom",
                                  "u_need_insert_part", "u_need_update_part", "u_pbompart", "uh_pbompart", "u_part"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2");
        return tables;
    }

    void WriteRule(const std::string& text)
    {
        std::ofstream(Version() / "config_process_part.json", std::ios::trunc) << text;
    }

    // What the three strategies leave, however many runs they took.
    void ExpectMigrated()
    {
        // One quotation BOM per product, a process BOM for the two without
        // one; flags are the database's true.
        EXPECT_EQ(Query("SELECT l.rolea_object_id, b.internal_name, b.name, b.latest_flag, b.valid_flag FROM t_cbom b "
                        "JOIN t_product_to_bom l ON l.roleb_object_id = b.object_id AND l.roleb_internal_name = 'cbom' "
                        "ORDER BY 1"),
                  (Rows{{"31", "cbom", "报价BOM", "-1", "-1"},
                        {"32", "cbom", "报价BOM", "-1", "-1"},
                        {"33", "cbom", "报价BOM", "-1", "-1"}}));
        EXPECT_EQ(Query("SELECT l.rolea_object_id, l.rolea_internal_name, b.object_id, b.name, b.latest_flag, "
                        "b.valid_flag FROM t_pbom b JOIN t_product_to_bom l ON l.roleb_object_id = b.object_id AND "
                        "l.roleb_internal_name = 'pbom' ORDER BY 1"),
                  (Rows{{"31", "product", "200", "工艺BOM", "-1", "-1"},
                        {"32", "product", "7000", "工艺BOM", "-1", "-1"},
                        {"33", "product", "201", "工艺BOM", "-1", "-1"}}));
        EXPECT_EQ(Query("SELECT min(object_id), max(object_id), count(*) FROM t_cbom"), (Rows{{"100", "102", "3"}}));
        EXPECT_EQ(Query("SELECT internal_name, count(*), min(object_id), max(object_id) FROM t_product_to_bom "
                        "WHERE object_id >= 300 GROUP BY internal_name"),
                  (Rows{{"product_to_bom", "5", "300", "304"}}));
        EXPECT_EQ(Query("SELECT product_object_id, new_object_id FROM u_need_create_pbom ORDER BY 1"),
                  (Rows{{"31", "200"}, {"33", "201"}}));
        EXPECT_EQ(Query("SELECT product_object_id FROM u_need_create_cbom ORDER BY 1"), (Rows{{"31"}, {"32"}, {"33"}}));

        // Matching: 9001, 9004, 9005 and 9006 onto parts; the others of the two
        // listed source types new, 9003 too (equal to a "purchase" part only).
        EXPECT_EQ(Query("SELECT original_object_id, new_object_id FROM u_need_update_part ORDER BY 1"),
                  (Rows{{"9001", "1"}, {"9004", "3"}, {"9005", "3"}, {"9006", "2"}}));
        EXPECT_EQ(Query("SELECT original_object_id FROM u_need_insert_part ORDER BY 1"),
                  (Rows{{"9002"}, {"9003"}, {"9007"}, {"9008"}}));
        EXPECT_EQ(Query("SELECT count(DISTINCT new_object_id), min(new_object_id) >= 1000 FROM u_need_insert_part"),
                  (Rows{{"4", "1"}}));
        // Every matched process part recorded once, under its part.
        EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, from_history_flag FROM u_pbompart "
                        "ORDER BY 1"),
                  (Rows{{"9001", "55150", "part", "0"}, {"9002", "55150", "part", "0"},
                        {"9003", "55150", "part", "0"}, {"9004", "55150", "part", "0"},
                        {"9005", "55150", "part", "0"}, {"9006", "55150", "part", "0"},
                        {"9007", "55150", "part", "0"}, {"9008", "55150", "part", "0"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM u_pbompart u LEFT JOIN u_need_insert_part i ON "
                        "i.original_object_id = u.source_object_id LEFT JOIN u_need_update_part d ON "
                        "d.original_object_id = u.source_object_id WHERE u.object_id = coalesce(i.new_object_id, "
                        "d.new_object_id)"),
                  (Rows{{"8"}}));

        // Parts: the 2024 parts with their lifecycle, the new parts of the
        // process parts with the state's mapping twice, the mapped parts'
        // process-stage state (3 from 9004, the smaller of its two), every
        // master set but the one installed with its own.
        EXPECT_EQ(Query("SELECT coalesce(u.source_object_id, p.object_id), p.internal_name, p.number, p.name, "
                        "p.quantity, p.part_source_type, p.lifecycle_state, p.process_stage_lifecycle_state, "
                        "p.master_object_id = p.object_id, p.master_internal_name FROM t_part p LEFT JOIN u_pbompart u "
                        "ON u.object_id = p.object_id AND p.object_id >= 1000 ORDER BY 1"),
                  (Rows{{"1", "part", "P-100", "bolt", "4", "make", "release", "archive", "1", "part"},
                        {"2", "part", "P-200", "nut", "8", "purchase", "design", "design", "1", "part"},
                        {"3", "part", "P-300", "washer", "2", "make", "release", "release", "1", "part"},
                        {"4", "part", "P-300", "washer", "3", "make", "design", std::nullopt, "1", "part"},
                        {"5", "part", "P-500", "gear", "1", "purchase", "archive", std::nullopt, "1", "part"},
                        {"600", "part", "X-600", "frame", std::nullopt, "make", std::nullopt, std::nullopt, "0",
                         "part"},
                        {"9002", "part", std::nullopt, "spacer", "1", "make", "design", "design", "1", "part"},
                        {"9003", "part", "P-500", "gear", "2", "make", "archive", "archive", "1", "part"},
                        {"9007", "part", "P-200", "", "2", "purchase", "lock", "lock", "1", "part"},
                        {"9008", "part", "P-900", "pin", "3", "purchase", "design", "design", "1", "part"}}));
        // History: the part's row and the process part's, under its new part.
        EXPECT_EQ(Query("SELECT coalesce(u.source_object_id, h.object_id), h.snapshot_object_id, h.number, h.name, "
                        "h.quantity FROM t_part_h h LEFT JOIN u_pbompart u ON u.object_id = h.object_id AND "
                        "h.object_id >= 1000 ORDER BY 1"),
                  (Rows{{"1", "801", "P-100", "bolt v1", "3"}, {"9002", "801", std::nullopt, "spacer v1", "1"}}));

        // Process BOM -> part: only the products that got their process BOM
        // here, only to process parts the rule placed.
        EXPECT_EQ(Query("SELECT b.internal_name, b.rolea_internal_name, b.rolea_object_id, b.roleb_internal_name, "
                        "coalesce(u.source_object_id, b.roleb_object_id), b.reference_flag, b.assembly_quantity, "
                        "b.assembly_unit, b.assembly_location, b.creator, b.creation_datetime, b.lastmodifier, "
                        "b.lastmodify_datetime FROM t_pbom_to_bom_item b LEFT JOIN u_pbompart u ON "
                        "u.object_id = b.roleb_object_id AND b.roleb_object_id >= 1000 ORDER BY 3, 5"),
                  (Rows{{"pbom_to_bom_item", "pbom", "200", "part", "1", "1", "2", "pcs", "A1", "alice",
                         "2024-01-02 03:04:05", "bob", "2024-02-03 04:05:06"},
                        {"pbom_to_bom_item", "pbom", "200", "part", "9002", "0", "4", "pcs", "A2", "alice",
                         "2024-01-02 03:04:05", std::nullopt, std::nullopt},
                        {"pbom_to_bom_item", "pbom", "201", "part", "9008", "1", "1.5", "kg", "C1", "carol",
                         std::nullopt, std::nullopt, std::nullopt}}));
        EXPECT_EQ(Query("SELECT count(DISTINCT object_id), min(object_id) >= 400 FROM t_pbom_to_bom_item"),
                  (Rows{{"3", "1"}}));
        // Part -> child: the link between 1 and 2 is not repeated.
        EXPECT_EQ(Query("SELECT c.object_id >= 500, c.internal_name, c.rolea_internal_name, c.rolea_object_id, "
                        "c.roleb_internal_name, coalesce(u.source_object_id, c.roleb_object_id), c.reference_flag, "
                        "c.assembly_quantity, c.assembly_location, c.creator, c.creation_datetime, c.lastmodifier "
                        "FROM t_pbom_item_to_child c LEFT JOIN u_pbompart u ON u.object_id = c.roleb_object_id AND "
                        "c.roleb_object_id >= 1000 ORDER BY 4, 6"),
                  (Rows{{"0", "pbom_item_to_child", "part", "1", "part", "2", std::nullopt, std::nullopt, std::nullopt,
                         std::nullopt, std::nullopt, std::nullopt},
                        {"1", "pbom_item_to_child", "part", "1", "part", "9002", "1", "3", "L1", "dave",
                         "2024-03-04 05:06:07", "erin"},
                        {"1", "pbom_item_to_child", "part", "2", "part", "9008", "0", "2", "L2", "dave", std::nullopt,
                         std::nullopt}}));
    }
};

TEST_F(ProcessDataStrategyTest, TheThreeStrategiesMigrateTheProcessDataAndASecondRunChangesNothing)
{
    std::string result;
    {
        LogCapture log;
        ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
        EXPECT_EQ(result, "{}");
        // Each kind's three statements, each logged before it ran.
        const std::string pbom = "CUpgradePBOMStrategy2024::Invoke";
        EXPECT_EQ(Logged(log, pbom, "insert create pbom sql = ").size(), 2u);
        EXPECT_EQ(Logged(log, pbom, "insert pbom sql = ").size(), 2u);
        EXPECT_EQ(Logged(log, pbom, "insert pbom link sql = ").size(), 2u);
        const std::string process = "CUpgradeProcessPartStrategy2024::Invoke";
        EXPECT_EQ(Logged(log, process, "insert sql = ").size(), 2u);
        EXPECT_EQ(Logged(log, process, "update sql = ").size(), 2u);
        for (const char* label : {"insert part sql = ", "insert to middle table sql1 = ",
                                  "insert to middle table sql2 = ", "insert to pbom_to_bom_item sql = ",
                                  "insert to pbom_to_child sql = "})
            EXPECT_EQ(Logged(log, process, label).size(), 1u) << label;
    }
    ExpectMigrated();

    const auto before = Tables();
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

// 9004 and 9005 are both mapped onto part 3: their links from one process BOM,
// and to one child, give one link per pair of ends (of the 2024 links the
// lowest obj_id's values), and a second run adds none.
TEST_F(ProcessDataStrategyTest, ProcessPartsMappedOntoOnePartGiveOneLinkPerPairOfEnds)
{
    db.Legacy().Exec(
        "INSERT INTO t_productpartlink VALUES (48, 2100, 31, 1002, 9005, 55150, 0, 5, 'pcs', 'A5', 'alice', NULL, "
        "NULL, NULL), (47, 2100, 31, 1002, 9004, 55150, 0, 2, 'pcs', 'A4', 'alice', NULL, NULL, NULL);"
        "INSERT INTO t_partpartlink VALUES (57, 2101, 9005, 55150, 9002, 55150, 0, 7, 'pcs', 'L7', 'dave', NULL, NULL, "
        "NULL), (56, 2101, 9004, 55150, 9002, 55150, 0, 6, 'pcs', 'L6', 'dave', NULL, NULL, NULL)");
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
        EXPECT_EQ(Query("SELECT assembly_quantity, assembly_location FROM t_pbom_to_bom_item WHERE rolea_object_id = "
                        "200 AND roleb_object_id = 3"),
                  (Rows{{"2", "A4"}}));
        EXPECT_EQ(Query("SELECT c.assembly_quantity, c.assembly_location FROM t_pbom_item_to_child c JOIN u_pbompart u "
                        "ON u.object_id = c.roleb_object_id AND u.source_object_id = 9002 WHERE c.rolea_object_id = 3"),
                  (Rows{{"6", "L6"}}));
        EXPECT_EQ(Query("SELECT count(*), count(DISTINCT (rolea_object_id, roleb_object_id)) FROM t_pbom_to_bom_item"),
                  (Rows{{"4", "4"}}));
        EXPECT_EQ(Query("SELECT count(*), count(DISTINCT (rolea_object_id, roleb_object_id)) FROM t_pbom_item_to_child"),
                  (Rows{{"4", "4"}}));
    }
}

// The second transaction fails at its part-part links: the matching stays,
// nothing else of the process parts does. The next run completes from the
// work tables without matching again.
TEST_F(ProcessDataStrategyTest, AFailureAfterTheMatchingKeepsTheWorkTablesAndTheNextRunCompletes)
{
    db.Legacy().Exec("ALTER TABLE t_partpartlink RENAME TO t_partpartlink_away");
    EXPECT_EQ(InvokeStep("UpgradeProcessData"), KELCode::DatabaseError);
    const Rows inserted = Query("SELECT * FROM u_need_insert_part ORDER BY 1");
    EXPECT_EQ(inserted.size(), 4u);
    EXPECT_EQ(Query("SELECT count(*) FROM u_need_update_part"), (Rows{{"4"}}));
    EXPECT_FALSE(Exists("u_pbompart"));
    EXPECT_FALSE(Exists("uh_pbompart"));
    EXPECT_EQ(Query("SELECT object_id, process_stage_lifecycle_state, master_object_id FROM t_part ORDER BY 1"),
              (Rows{{"1", std::nullopt, std::nullopt},
                    {"2", std::nullopt, std::nullopt},
                    {"3", std::nullopt, std::nullopt},
                    {"4", std::nullopt, std::nullopt},
                    {"5", std::nullopt, std::nullopt},
                    {"600", std::nullopt, "599"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_part_h"), (Rows{{"1"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_pbom_to_bom_item"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_pbom_item_to_child"), (Rows{{"1"}}));

    db.Legacy().Exec("ALTER TABLE t_partpartlink_away RENAME TO t_partpartlink");
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
    const std::string process = "CUpgradeProcessPartStrategy2024::Invoke";
    EXPECT_TRUE(Logged(log, process, "insert sql = ").empty());
    EXPECT_TRUE(Logged(log, process, "update sql = ").empty());
    EXPECT_EQ(Query("SELECT * FROM u_need_insert_part ORDER BY 1"), inserted);
    ExpectMigrated();
}

// Process BOMs: a kind whose work table holds rows is done; a kind that failed
// keeps nothing but its empty work table and is done by the next run.
TEST_F(ProcessDataStrategyTest, AFailedBomKindKeepsTheKindsBeforeItAndIsDoneByTheNextRun)
{
    db.Target().Exec("DROP SEQUENCE seq_id_pbom");
    EXPECT_EQ(InvokeStep("UpgradePBOM"), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT count(*) FROM t_cbom"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_need_create_cbom"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_need_create_pbom"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT object_id FROM t_pbom"), (Rows{{"7000"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_product_to_bom WHERE roleb_internal_name = 'pbom'"), (Rows{{"1"}}));

    db.Target().Exec("CREATE SEQUENCE seq_id_pbom START WITH 200");
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradePBOM"), 200);
    // Only the process BOMs' statements ran.
    for (const auto& text : Logged(log, "CUpgradePBOMStrategy2024::Invoke", "insert"))
        EXPECT_EQ(text.find("cbom"), std::string::npos) << text;
    EXPECT_EQ(Query("SELECT count(*) FROM t_cbom"), (Rows{{"3"}}));
    EXPECT_EQ(Query("SELECT product_object_id, new_object_id FROM u_need_create_pbom ORDER BY 1"),
              (Rows{{"31", "200"}, {"33", "201"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_product_to_bom"), (Rows{{"6"}}));
}

// The source type and the part source type stand in the statements as
// literals: a quote in them selects the rows of that value.
TEST_F(ProcessDataStrategyTest, ASourceTypeHoldingAQuoteMatchesItsProcessParts)
{
    db.Legacy().Exec("UPDATE t_pbompart SET sourcetype = 'it''s made' WHERE sourcetype = 'make'");
    db.Legacy().Exec("UPDATE t_part SET part_source = 'o''make' WHERE part_source = 'make'");
    WriteRule(R"({"source_types": {"it's made": {"internal_name": "o'make", "fileds": [{"from": "CODE", "to": "number"}]}}})");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeProcessData", &result), 200) << result;
    EXPECT_EQ(Query("SELECT original_object_id, new_object_id FROM u_need_update_part ORDER BY 1"),
              (Rows{{"9001", "1"}, {"9004", "3"}, {"9005", "3"}}));
    EXPECT_EQ(Query("SELECT original_object_id FROM u_need_insert_part ORDER BY 1"), (Rows{{"9002"}, {"9003"}}));
}

// A "from" or "to" that is not a plain name is refused before any statement
// of the rule runs, also those of the source types before it.
TEST_F(ProcessDataStrategyTest, ARuleNameThatIsNotPlainIsRefusedBeforeAnyStatementRuns)
{
    WriteRule(R"({"source_types": {)"
              R"("make": {"internal_name": "make", "fileds": [{"from": "CODE", "to": "number"}]},)"
              R"("buy": {"internal_name": "purchase", "fileds": [{"from": "CODE", "to": "x; drop table t"}]}}})");
    LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeProcessData"), KELCode::GeneralFailure);
    EXPECT_TRUE(log.Has("CSqlIdentifier::Check", "invalid SQL identifier: [x; drop table t]" +
                                                     KELHrText(KELCode::GeneralFailure)));
    EXPECT_TRUE(Logged(log, "CUpgradeProcessPartStrategy2024::Invoke", "insert sql = ").empty());
    EXPECT_EQ(Query("SELECT count(*) FROM u_need_insert_part"), (Rows{{"0"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_need_update_part"), (Rows{{"0"}}));
    EXPECT_FALSE(Exists("u_pbompart"));
}

// Nothing to do: an empty 2024 process-part table (one info record), or a
// "U_PBOMPart" that holds rows (none), even with empty work tables.
TEST_F(ProcessDataStrategyTest, AnEmptyProcessPartTableOrAFilledMiddleTableWritesNothing)
{
    struct Case {
        const char* label;
        const char* legacySetup;
        const char* targetSetup;
        bool infoRecord;
    };
    const Case cases[] = {
        {"empty process parts", "DELETE FROM t_pbompart", nullptr, true},
        {"done marker", nullptr,
         "CREATE TABLE u_pbompart (source_object_id int, source_class_id int, internal_name varchar(56), "
         "object_id bigint); INSERT INTO u_pbompart VALUES (9001, 55150, 'part', 1)",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        if (c.legacySetup) db.Legacy().Exec(c.legacySetup);
        if (c.targetSetup) db.Target().Exec(c.targetSetup);
        LogCapture log;
        ASSERT_EQ(InvokeStep("UpgradeProcessPart"), 200);
        EXPECT_FALSE(Exists("u_need_insert_part"));
        EXPECT_FALSE(Exists("u_need_update_part"));
        EXPECT_EQ(Query("SELECT count(*) FROM t_part"), (Rows{{"1"}}));
        const auto info = log.WithKey("infomsg");
        ASSERT_EQ(info.size(), c.infoRecord ? 1u : 0u);
        if (c.infoRecord) {
            EXPECT_EQ(info[0].function, "CUpgradeProcessPartStrategy2024::Invoke");
            EXPECT_EQ(info[0].text, "The process part table is empty while table is : T_PBOMPART");
            EXPECT_EQ(info[0].level, KELLogLevel::Info);
        }
        EXPECT_TRUE(log.WithKey("errormsg").empty());
        if (c.legacySetup) db.Legacy().Exec("INSERT INTO t_pbompart VALUES (1, 55150, 'make', 'x', 'x', 1, NULL, NULL)");
    }
}

}  // namespace
