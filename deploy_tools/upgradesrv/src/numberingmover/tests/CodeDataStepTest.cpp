// The code-data step through the strategy runner on PostgreSQL in the
// installation's shape (tests/fixtures/codedata): custom columns, code-table
// rows, shared codes, coding rules with their segments and links.
#include "CodeDataFixture.h"

#include "kel/context.h"
#include "kel/exception.h"
#include "kel/http.h"
#include "kel/log.h"

#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const int32_t kDatabaseError = KELCode::DatabaseError;

class CodeDataStepTest : public numberingmovertest::CodeDataFixture {
protected:
    // Name, type and length of the columns of a table that are not in the
    // version's scripts.
    Rows AddedColumns(const std::string& table)
    {
        return Query("SELECT column_name, data_type, character_maximum_length FROM information_schema.columns WHERE "
                     "table_name = '" + table + "' AND column_name IN ('spec', 'startdate', 'reqreason', 'color') "
                     "ORDER BY 1");
    }

    // Every row the step writes, table by table.
    std::map<std::string, Rows> Written()
    {
        std::map<std::string, Rows> all;
        for (const char* table : {"t_code_material", "t_code_product", "t_code_part", "u_code_material",
                                  "u_code_product", "t_enum_code_segment", "u_enum_code_segment", "t_code_rule",
                                  "t_code_rule_segment", "t_code_rule_to_code_rule_segment",
                                  "t_code_rule_segment_to_child", "t_code_rule_segment_to_enum_code_segment"})
            all[table] = Exists(table) ? Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2") : Rows{};
        return all;
    }

    std::vector<std::string> MetaRequests() const
    {
        std::vector<std::string> meta;
        for (const std::string& r : Requests())
            if (r.find("/api/meta/") != std::string::npos) meta.push_back(r);
        return meta;
    }
};

const Rows kMaterials = {
    {"1000", "code_material", "bolt", "M-0001", "12", "2023-04-05 06:07:08", "released", "M8x20", "2023-05-01"},
    {"1002", "code_material", "nut's cap", "M-0002", std::nullopt, "2024-01-02 03:04:05", "draft", std::nullopt,
     std::nullopt}};

TEST_F(CodeDataStepTest, MovesCodeTablesSharedCodesAndRulesAndASecondRunChangesNothing)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");

    // The custom columns of the two sets the metadata service holds, typed by
    // the property-type map ("datatime" it does not serve); code_product's
    // set is unknown to the service (404) and code_part has none.
    EXPECT_EQ(AddedColumns("t_code_material"),
              (Rows{{"spec", "character varying", "256"}, {"startdate", "character varying", "128"}}));
    EXPECT_EQ(AddedColumns("t_code_request"), (Rows{{"reqreason", "character varying", "256"}}));
    EXPECT_EQ(AddedColumns("t_code_product"), Rows{});
    EXPECT_EQ(MetaRequests(), (std::vector<std::string>{
                                  "GET /api/meta/property_sets/internal_name/code_material_upgrade_propertyset",
                                  "GET /api/meta/property_sets/internal_name/code_product_upgrade_propertyset",
                                  "GET /api/meta/property_sets/internal_name/code_request_upgrade_propertyset"}));

    // Class 10 of the code table, converted; the middle table maps every row.
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code, quantity, made, state, spec, startdate FROM "
                    "t_code_material ORDER BY 1"),
              kMaterials);
    EXPECT_EQ(Query("SELECT source_object_id, object_id FROM u_code_material ORDER BY 1"),
              (Rows{{"1", "1000"}, {"2", "1001"}, {"3", "1002"}, {"4", "1003"}}));
    EXPECT_EQ(Query("SELECT object_id, name, code FROM t_code_product"), (Rows{{"2001", "pump", "P-0001"}}));
    // code_part has no module file: noted, nothing copied, its class id still names it.
    EXPECT_EQ(Query("SELECT count(*) FROM t_code_part"), (Rows{{"0"}}));
    EXPECT_FALSE(Exists("u_code_part"));
    EXPECT_TRUE(log.HasPrefix("CUpgradeCodeDataStrategy2024::UpgradeCodeTableData",
                              "Not find xml file, file is <code_part.xml>, toClass is code_part"));

    EXPECT_EQ(Query("SELECT object_id, internal_name, name, enum_code_segment_type, code_rule_segment_content FROM "
                    "t_enum_code_segment ORDER BY 1"),
              (Rows{{"5000000000", "enum_code_segment", "colours", "built_in",
                     R"({"values":[{"name":"red","value":"R"},{"name":"blue","value":"B"}]})"},
                    {"5000000001", "enum_code_segment", "sizes", "built_in", R"({"values":[{"name":"small","value":"S"}]})"}}));
    EXPECT_EQ(Query("SELECT source_object_id, object_id FROM u_enum_code_segment ORDER BY 1"),
              (Rows{{"7", "5000000000"}, {"8", "5000000001"}}));

    // One rule per named class (the first id of each class that has no name,
    // 103 for class 40, is drawn and unused), with its default state.
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, code_rule_type, code_rule_state FROM t_code_rule ORDER BY 1"),
              (Rows{{"100", "code_rule", "10_upgrade_code_rule", "code_material", "enabled"},
                    {"101", "code_rule", "20_upgrade_code_rule", "code_product", "enabled"},
                    {"102", "code_rule", "0_upgrade_code_rule", "code_part", "enabled"}}));
    // Every kind of row; "&" (206) makes none, nor do the rows below it, an
    // orphan, or rows of class 40.
    EXPECT_EQ(Query("SELECT object_id, name, code_rule_segment_type, code_rule_segment_content FROM "
                    "t_code_rule_segment ORDER BY 1"),
              (Rows{{"200", "prefix", "fixed_code", R"({"prefix":"","suffix":"","value":"M-"})"},
                    {"201", "colours", "enum_code", R"({"prefix":"","suffix":""})"},
                    {"202", "serial", "serial_code",
                     R"({"prefix":"","suffix":"","max":9999,"min":1,"length":4,"manual_input":true,"always_use_maxid":true,"sub_coderule_as_condition":false})"},
                    {"203", "input5", "manual_input_code", R"({"prefix":"","suffix":"","length":5})"},
                    {"204", "input0", "manual_input_code", R"({"prefix":"","suffix":"","length":18})"},
                    {"205", "input18", "manual_input_code", R"({"prefix":"","suffix":"","length":18})"},
                    {"207", "date", "date_code", R"({"prefix":"","suffix":"","format":[]})"},
                    {"208", "child label", "public_child_label", R"({"prefix":"","suffix":""})"},
                    {"209", "sizes", "enum_code", R"({"prefix":"","suffix":""})"},
                    {"210", "suffix", "fixed_code", R"({"prefix":"","suffix":"","value":"X"})"},
                    {"211", "product prefix", "fixed_code", R"({"prefix":"","suffix":"","value":"P-"})"},
                    {"212", "unknown list", "enum_code", R"({"prefix":"","suffix":""})"},
                    {"213", "common prefix", "fixed_code", R"({"prefix":"","suffix":"","value":"C-"})"},
                    {"214", "common serial", "serial_code",
                     R"({"prefix":"","suffix":"","max":999999,"min":100,"length":6,"manual_input":false,"always_use_maxid":false,"sub_coderule_as_condition":true})"},
                    {"215", "common child", "fixed_code", R"({"prefix":"","suffix":"","value":"Z"})"},
                    {"216", "common suffix", "fixed_code", R"({"prefix":"","suffix":"","value":"PT"})"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name FROM "
                    "t_code_rule_to_code_rule_segment ORDER BY 3"),
              (Rows{{"100", "code_rule", "200", "code_rule_segment"}, {"100", "code_rule", "201", "code_rule_segment"},
                    {"100", "code_rule", "202", "code_rule_segment"}, {"100", "code_rule", "203", "code_rule_segment"},
                    {"100", "code_rule", "204", "code_rule_segment"}, {"100", "code_rule", "205", "code_rule_segment"},
                    {"100", "code_rule", "207", "code_rule_segment"}, {"100", "code_rule", "208", "code_rule_segment"},
                    {"101", "code_rule", "211", "code_rule_segment"}, {"101", "code_rule", "212", "code_rule_segment"},
                    {"102", "code_rule", "213", "code_rule_segment"}, {"102", "code_rule", "214", "code_rule_segment"},
                    {"102", "code_rule", "216", "code_rule_segment"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id FROM t_code_rule_segment_to_child ORDER BY 2"),
              (Rows{{"201", "209"}, {"209", "210"}, {"213", "215"}}));
    // The shared code is found by name; "unknown list" has none.
    EXPECT_EQ(Query("SELECT rolea_object_id, roleb_object_id, roleb_internal_name FROM "
                    "t_code_rule_segment_to_enum_code_segment ORDER BY 1"),
              (Rows{{"201", "5000000000", "enum_code_segment"}, {"209", "5000000001", "enum_code_segment"}}));

    // A second run finds every middle table filled and every rule stored.
    const auto before = Written();
    log.Clear();
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), before);
    EXPECT_FALSE(log.HasPrefix("CUpgradeCodeDataStrategy2024::UpgradeCodeTableData", "tableDataCount"));
    EXPECT_FALSE(log.HasPrefix("CUpgradeCodeDataStrategy2024::UpgradeShareCodeData", "tableDataCount"));
}

// A refused statement in the second transaction keeps the columns of the
// first and nothing else; the next run completes.
TEST_F(CodeDataStepTest, AFailureInTheDataTransactionKeepsOnlyTheColumns)
{
    db.Target().Exec("DROP SEQUENCE seq_id_enum_code_segment");
    std::string result;
    EXPECT_EQ(Invoke(&result), kDatabaseError) << result;
    EXPECT_EQ(AddedColumns("t_code_material"),
              (Rows{{"spec", "character varying", "256"}, {"startdate", "character varying", "128"}}));
    for (const char* table : {"u_code_material", "u_code_product", "u_enum_code_segment"}) EXPECT_FALSE(Exists(table));
    for (const char* table : {"t_code_material", "t_code_product", "t_code_rule", "t_code_rule_segment"})
        EXPECT_EQ(Query(std::string("SELECT count(*) FROM ") + table), (Rows{{"0"}})) << table;

    db.Target().Exec("CREATE SEQUENCE seq_id_enum_code_segment START WITH 5000000000");
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Query("SELECT count(*) FROM t_enum_code_segment"), (Rows{{"2"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_code_rule_segment"), (Rows{{"16"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_code_material"), (Rows{{"2"}}));
}

// The metadata service cannot be found, or does not answer: the step ends
// with its code before a column is added.
TEST_F(CodeDataStepTest, AMetadataServiceThatFailsEndsTheStepBeforeAnyColumn)
{
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t code;
        std::string record;
    };
    const std::vector<Case> cases = {
        {"no service", [] { CGlobalContext::Instance().GetSDInterface()->Clear(); }, KELCode::ServiceNotFound,
         "KELCONTEXT->GetSDInterface()->Discover(meta)<hr=0xA4C00205>"},
        {"service gone", [this] { services->StandIn().Stop(); }, KELCode::HttpError,
         "Query /api/meta/property_sets/internal_name/code_material_upgrade_propertyset failed<hr=0xA4C00220>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        LogCapture log;
        EXPECT_EQ(Invoke(), c.code);
        EXPECT_TRUE(log.Has("CUpgradeCodeDataStrategy2024::UpdateCodeTable", c.record));
        EXPECT_EQ(AddedColumns("t_code_material"), Rows{});
        EXPECT_EQ(Query("SELECT count(*) FROM t_code_material"), (Rows{{"0"}}));
        services->SyncDiscovery();
    }
}

}  // namespace
