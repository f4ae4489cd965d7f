// The BOM step end to end, as the panel runs it through the strategy runner,
// after the data step of the product-data fixture has migrated its products
// (7 kept, 9 and 10 renumbered to 8 and 9), parts (renumbered from 100),
// drawings and part-drawing links.
#include "ProductDataFixture.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <map>
#include <ostream>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kBomTables[] = {"t_cad_bom", "t_product_to_bom", "t_part", "t_cad_bom_to_bom_item",
                                  "t_cad_bom_item_to_child", "t_part_to_drawing"};

class BomStrategyTest : public coremovertest::ProductDataFixture {
protected:
    std::map<std::string, Rows> Snapshot()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : kBomTables) tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1");
        return tables;
    }

    // The data step's output, which the BOM step has not touched.
    void ExpectNothingOfTheBom()
    {
        for (const char* table : {"t_cad_bom", "t_product_to_bom", "t_cad_bom_to_bom_item", "t_cad_bom_item_to_child"})
            EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;
        EXPECT_EQ(Query("SELECT count(*) FROM t_part WHERE valid_flag <> 0 OR master_object_id <> 0"), (Rows{{"1"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_part_to_drawing WHERE documentation_revision_object_id IS NOT NULL"),
                  (Rows{{"0"}}));
        EXPECT_FALSE(Exists("u_need_create_cad_bom"));
    }

    // What the BOM step leaves; the BOM lines named by 2024 ids.
    void ExpectBom(const std::string& bomName)
    {
        // One CAD BOM per migrated product; the installed product 50 gets none.
        EXPECT_EQ(Query("SELECT up.source_object_id, b.internal_name, b.name, b.description, b.creator, l.creator "
                        "FROM t_product_to_bom l JOIN t_cad_bom b ON b.object_id = l.roleb_object_id "
                        "AND l.roleb_internal_name = 'cad_bom' JOIN u_product up ON up.object_id = l.rolea_object_id "
                        "AND l.rolea_internal_name = 'product' ORDER BY 1"),
                  (Rows{{"7", "cad_bom", bomName, "product is car", "alice", "alice"},
                        {"9", "cad_bom", bomName, "product is bike", "bob", "bob"},
                        {"10", "cad_bom", bomName, "product is boat", "carol", "carol"}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_cad_bom"), (Rows{{"3"}}));
        // Parts without a master (0 or null) are their own, valid; 91 keeps its master.
        EXPECT_EQ(Query("SELECT object_id, master_object_id, valid_flag, name FROM t_part ORDER BY 1"),
                  (Rows{{"90", "90", "-1", "installed"},
                        {"91", "90", "0", "variant"},
                        {"100", "100", "-1", "bolt"},
                        {"101", "101", "-1", "nut"},
                        {"102", "102", "-1", "washer"},
                        {"103", "103", "-1", "gear"}}));
        // Each product's lines under its own CAD BOM (product 9 is 8 now, and
        // 9 is product 10's new id); an empty 2024 value stays empty.
        EXPECT_EQ(Query("SELECT up.source_object_id, pp.source_object_id, i.rolea_internal_name, i.roleb_internal_name, "
                        "i.quantity, i.find_number, i.creation_datetime FROM t_cad_bom_to_bom_item i "
                        "JOIN t_product_to_bom l ON l.roleb_object_id = i.rolea_object_id "
                        "JOIN u_product up ON up.object_id = l.rolea_object_id "
                        "JOIN u_part pp ON pp.object_id = i.roleb_object_id ORDER BY 1"),
                  (Rows{{"7", "1", "cad_bom", "part", "2", "10", "2023-05-04 10:20:30"},
                        {"9", "2", "cad_bom", "part", "1", "20", std::nullopt},
                        {"10", "3", "cad_bom", "part", std::nullopt, "30", std::nullopt}}));
        EXPECT_EQ(Query("SELECT count(*) FROM t_cad_bom_to_bom_item"), (Rows{{"3"}}));
        // "FindNumber" (int32) does not go into "note" (string).
        EXPECT_EQ(Query("SELECT a.source_object_id, b.source_object_id, c.rolea_internal_name, c.quantity, "
                        "c.find_number, c.note FROM t_cad_bom_item_to_child c "
                        "JOIN u_part a ON a.object_id = c.rolea_object_id "
                        "JOIN u_part b ON b.object_id = c.roleb_object_id"),
                  (Rows{{"1", "2", "part", "4", std::nullopt, std::nullopt}}));
        // Both links to drawing 201 on its valid latest revision; 202 has none.
        EXPECT_EQ(Query("SELECT object_id, rolea_object_id, roleb_object_id, documentation_revision_internal_name, "
                        "documentation_revision_object_id FROM t_part_to_drawing ORDER BY 1"),
                  (Rows{{"51", "100", "201", "document_revision", "302"},
                        {"52", "101", "201", "document_revision", "302"},
                        {"53", "102", "202", std::nullopt, std::nullopt}}));
        EXPECT_TRUE(Exists("u_need_create_cad_bom"));
    }

    // The records of the strategy's own operations.
    static std::vector<testsupport::LogRecord> BomRecords(const LogCapture& log)
    {
        std::vector<testsupport::LogRecord> own;
        for (const auto& r : log.Records())
            if (r.function.rfind("CUpgradeBomStrategy2024::", 0) == 0) own.push_back(r);
        return own;
    }
};

struct LanguageCase {
    const char* language;
    const char* bomName;
};

void PrintTo(const LanguageCase& c, std::ostream* os)
{
    *os << c.language;
}

class BomStrategyLanguageTest : public BomStrategyTest, public ::testing::WithParamInterface<LanguageCase> {};

TEST_P(BomStrategyLanguageTest, BuildsTheBomOfTheMigratedDataAndASecondRunWritesNothing)
{
    language = GetParam().language;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeData", &result), 200) << result;
    ASSERT_EQ(Query("SELECT source_object_id, object_id FROM u_product ORDER BY 1"),
              (Rows{{"7", "7"}, {"9", "8"}, {"10", "9"}}));

    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectBom(GetParam().bomName);
    // The rows whose ends have no new object are only reported.
    const auto records = BomRecords(log);
    ASSERT_EQ(records.size(), 2u);
    EXPECT_TRUE(log.Has("CUpgradeBomStrategy2024::UpgradeLink",
                        "rolea mapping not exist.roleainternalname:cad_bom oldroleaid:99<hr=0xA4C00056>"));
    EXPECT_TRUE(log.Has("CUpgradeBomStrategy2024::UpgradeLink", "roleb mapping not exist.oldrolebid:77<hr=0xA4C00056>"));

    const auto before = Snapshot();
    log.Clear();
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_TRUE(BomRecords(log).empty());
}

INSTANTIATE_TEST_SUITE_P(Languages, BomStrategyLanguageTest,
                         ::testing::Values(LanguageCase{"en-us", "CAD BOM"}, LanguageCase{"zh-cn", "CAD物料清单"}),
                         [](const ::testing::TestParamInfo<LanguageCase>& info) {
                             return info.param.language[0] == 'e' ? std::string("en_us") : std::string("zh_cn");
                         });

// The batch is refused at its third table: nothing of the step stays, not
// even the work table, and the next run builds the whole BOM.
TEST_F(BomStrategyTest, AFailureInTheBatchLeavesNothingAndTheNextRunCompletes)
{
    ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    db.Target().Exec("ALTER TABLE t_cad_bom_item_to_child ADD CONSTRAINT refuse_all CHECK (false)");
    EXPECT_EQ(InvokeStep("UpgradeBom"), KELCode::DatabaseError);
    ExpectNothingOfTheBom();

    db.Target().Exec("ALTER TABLE t_cad_bom_item_to_child DROP CONSTRAINT refuse_all");
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    ExpectBom("CAD BOM");
}

// Before the data step there is nothing to build on: the step says so and
// leaves no work table, so it runs once the products are migrated.
TEST_F(BomStrategyTest, WithoutMigratedProductsTheStepEndsAndALaterRunBuildsTheBom)
{
    LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeBom"), 200);
    const auto records = BomRecords(log);
    ASSERT_EQ(records.size(), 1u);
    EXPECT_EQ(records[0].function, "CUpgradeBomStrategy2024::Invoke");
    EXPECT_EQ(records[0].key, "infomsg");
    EXPECT_EQ(records[0].level, KELLogLevel::Info);
    EXPECT_EQ(records[0].text, "product mid table is not exist");
    EXPECT_FALSE(Exists("u_need_create_cad_bom"));
    EXPECT_EQ(Query("SELECT object_id, master_object_id, valid_flag FROM t_part ORDER BY 1"),
              (Rows{{"90", "0", "0"}, {"91", "90", "0"}}));

    ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    ExpectBom("CAD BOM");
}

// An installation that never had products: no CAD BOM, but the migrated parts
// become their own masters and get their structure, once, and the step says so.
TEST_F(BomStrategyTest, WithoutProductsAnywhereThePartsGetTheirMastersAndStructureOnce)
{
    db.Legacy().Exec("DELETE FROM t_productpartlink; DELETE FROM t_product");
    ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    ASSERT_FALSE(Exists("u_product"));

    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    EXPECT_EQ(log.Infos(), (std::vector<std::pair<std::string, std::string>>{
                               {"CUpgradeBomStrategy2024::Invoke",
                                "product mid table U_product is not exist and table T_PRODUCT is empty, no CAD BOM is "
                                "made; the parts get their masters and structure. fromClass:product"}}));
    for (const char* table : {"t_cad_bom", "t_product_to_bom", "t_cad_bom_to_bom_item"})
        EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;
    EXPECT_EQ(Query("SELECT object_id, master_object_id, valid_flag FROM t_part ORDER BY 1"),
              (Rows{{"90", "90", "-1"},
                    {"91", "90", "0"},
                    {"100", "100", "-1"},
                    {"101", "101", "-1"},
                    {"102", "102", "-1"},
                    {"103", "103", "-1"}}));
    EXPECT_EQ(Query("SELECT a.source_object_id, b.source_object_id, c.quantity FROM t_cad_bom_item_to_child c "
                    "JOIN u_part a ON a.object_id = c.rolea_object_id JOIN u_part b ON b.object_id = c.roleb_object_id"),
              (Rows{{"1", "2", "4"}}));
    EXPECT_TRUE(Exists("u_need_create_cad_bom"));

    const auto before = Snapshot();
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    EXPECT_EQ(Snapshot(), before);
}

// A mapping or message file that does not fit ends the step before anything
// is written; with the files put right the step completes.
TEST_F(BomStrategyTest, AFileThatDoesNotFitEndsTheStepBeforeAnythingIsWritten)
{
    ASSERT_EQ(InvokeStep("UpgradeData"), 200);
    const std::filesystem::path links = Version() / "bom/link";
    struct Case {
        const char* what;
        std::filesystem::path file;
        std::optional<std::string> content;  // none: the file is removed
        int32_t code;
        std::string record;  // of CUpgradeBomStrategy2024::UpgradeLink, without the code; empty: none
    };
    const Case cases[] = {
        {"no mapping file", links / "partpartlink.json", std::nullopt, static_cast<int32_t>(0xA4C00048),
         "link file not exist.filepath:" + (links / "partpartlink.json").string()},
        {"a property the 2024 link lacks", links / "productpartlink.json",
         R"({"to_link": "cad_bom_to_bom_item", "properties": [{"from_property": "Colour", "to_property": "quantity"}]})",
         static_cast<int32_t>(0xA4C00055), "source property not exist.link:ProductPartLink property:Colour"},
        // The record names the new link of the file.
        {"a property the new link lacks", links / "partpartlink.json",
         R"({"to_link": "cad_bom_item_to_child", "properties": [{"from_property": "Quantity", "to_property": "Weight"}]})",
         static_cast<int32_t>(0xA4C00055), "source properyt not exist.link:cad_bom_item_to_child property:weight"},
        {"no CAD BOM name in the message file", ws / "install/upgrade/multilanguage/strings/info.json",
         R"({"other": {"en-us": "x"}})", KELCode::JsonMemberNotExist, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReplacedFile replaced(c.file, c.content);
        LogCapture log;
        EXPECT_EQ(InvokeStep("UpgradeBom"), c.code);
        if (!c.record.empty()) {
            EXPECT_TRUE(log.Has("CUpgradeBomStrategy2024::UpgradeLink", c.record + KELHrText(c.code))) << c.record;
        }
        ExpectNothingOfTheBom();
    }

    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeBom", &result), 200) << result;
    ExpectBom("CAD BOM");
}

}  // namespace
