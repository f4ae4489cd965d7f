// The match rules of item codes and parts: one "code2_unique" row made into a
// rule, and a rule merged into a stored one, with the new model's part source
// types of tests/fixtures/platform_model.
#include "CodeDataFixture.h"
#include "UpgradeCodeDataStrategy2024.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"

namespace {

using Strategy = CUpgradeCodeDataStrategy2024;

class PartRuleTest : public numberingmovertest::CodeDataFixture {
protected:
    void SetUp() override
    {
        CodeDataFixture::SetUp();
        handler.Initialize();
        handler.SetLang("zh-cn");
        syncMap->CreateFrom(R"({"c2": ["p1", "p2"], "name": ["name"]})");
    }

    // The rule of one row: part type, name, active field and value, sync and
    // unique fields, "db_unallow_empty".
    Strategy::JsonPtr Generate(const std::string& partType, const std::string& active, const std::string& sync = "",
                               const std::string& unique = "", int32_t unallowEmpty = 0)
    {
        auto rs = std::make_shared<CDBRecordset>(
            std::vector<std::string>{"db_ruleid", "db_part_type", "db_name", "db_active_field", "db_active_value",
                                     "db_sync_fields", "db_unique_fields", "db_unallow_empty"},
            std::vector<std::vector<DBVariantValue>>{{int32_t(0), partType, std::string("rule"), std::string("code"), active,
                                                      sync, unique, unallowEmpty}});
        CRecordsetWrapper row(rs);
        return strategy.GenerateMathRule(handler, row, names, syncMap);
    }

    CHandlerContext handler;
    Strategy strategy;
    Strategy::PropertyNameMap names{{"f2", "c2"}, {"name", "name"}, {"f3", "c3"}};
    Strategy::JsonPtr syncMap = std::make_shared<CJsonObject>();
};

TEST_F(PartRuleTest, TheActiveValueGivesTheConditionsOperationAndValue)
{
    struct Case {
        const char* active;
        const char* condition;  // the condition as JSON
    };
    const std::vector<Case> cases = {
        {"ab", R"({"operation":"eq","value":"ab","property":"code"})"},
        {"", R"({"operation":"eq","value":"","property":"code"})"},
        {"*", R"({"operation":"in","value":"","property":"code"})"},
        {"*ab*", R"({"operation":"in","value":"ab","property":"code"})"},
        {"**ab**", R"({"operation":"in","value":"ab","property":"code"})"},
        {"*a*b*", R"({"operation":"in","value":"a*b","property":"code"})"},
        {"*ab", R"({"operation":"rin","value":"ab","property":"code"})"},
        {"**ab", R"({"operation":"rin","value":"ab","property":"code"})"},
        {"ab*", R"({"operation":"lin","value":"ab","property":"code"})"},
        // No form fits: the condition names only the property.
        {"ab**", R"({"property":"code"})"},
        {"a*b", R"({"property":"code"})"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.active);
        const auto rule = Generate("自制", c.active);
        ASSERT_TRUE(rule);
        EXPECT_EQ(GetJsonObjectList(*rule, "part_match_conditon").at(0)->ToJson(), c.condition);
    }
}

TEST_F(PartRuleTest, ARuleNamesItsSourceTypeAndItsFieldPairs)
{
    EXPECT_EQ(Generate("自制", "ab", "f1;f2", "name", 2)->ToJson(),
              R"({"name":{"zh-cn":"rule"},"part_match_conditon":[{"operation":"eq","value":"ab","property":"code"}],)"
              R"("part_refill_properties":[{"item_code_property":"c2","part_property":"p1"},{"item_code_property":"c2","part_property":"p2"}],)"
              R"("part_to_item_code_properties":[{"item_code_property":"name","part_property":"name"}],)"
              R"("property_empty_forbid_sync":true,"source_type":"make"})");
    // A field without code property, or a code property without part
    // properties, gives no pair and no member; the internal name is a part type too.
    EXPECT_EQ(Generate("buy", "ab", "f1;f3", "", 0)->ToJson(),
              R"({"name":{"zh-cn":"rule"},"part_match_conditon":[{"operation":"eq","value":"ab","property":"code"}],)"
              R"("property_empty_forbid_sync":false,"source_type":"buy"})");
    EXPECT_FALSE(Generate("virtual", "ab"));
    handler.SetLang("en-us");
    EXPECT_EQ(Generate("Make", "ab")->GetStringValue("source_type"), "make");
    EXPECT_FALSE(Generate("自制", "ab"));
}

// Without a lookup of part source types no row gives a rule.
TEST_F(PartRuleTest, WithoutPartSourceTypesNoRowGivesARule)
{
    db.Target().Exec("DELETE FROM meta_element WHERE meta_type = 'lookup' AND internal_name = 'part_source_type'");
    CGlobalContext::Instance().GetMetaDictionary()->SyncMeta("no part source types");
    EXPECT_FALSE(Generate("自制", "ab"));
}

// A merge appends what the stored rule lacks; what it holds already stays
// once, so merging the same rule twice changes nothing.
TEST_F(PartRuleTest, AMergeAppendsOnlyWhatTheStoredRuleLacks)
{
    auto stored = std::make_shared<CJsonObject>();
    stored->CreateFrom(R"({"name":{"zh-cn":"old"},"part_match_conditon":[{"operation":"eq","value":"ab","property":"code"}],"source_type":"make"})");
    const auto first = Generate("自制", "ab", "f2", "name", 1);
    const auto second = Generate("自制", "*x", "name", "", 0);
    strategy.UpdateMathRule(first, stored);
    strategy.UpdateMathRule(second, stored);
    const std::string merged = stored->ToJson();
    EXPECT_EQ(merged,
              R"({"name":{"zh-cn":"old"},"part_match_conditon":[{"operation":"eq","value":"ab","property":"code"},)"
              R"({"operation":"rin","value":"x","property":"code"}],"source_type":"make",)"
              R"("part_refill_properties":[{"item_code_property":"c2","part_property":"p1"},{"item_code_property":"c2","part_property":"p2"},)"
              R"({"item_code_property":"name","part_property":"name"}],)"
              R"("part_to_item_code_properties":[{"item_code_property":"name","part_property":"name"}]})");
    strategy.UpdateMathRule(first, stored);
    strategy.UpdateMathRule(second, stored);
    EXPECT_EQ(stored->ToJson(), merged);

    // An element of another kind in a stored array fails as the JSON reader says.
    stored->CreateFrom(R"({"part_match_conditon":[1]})");
    EXPECT_EQ(testsupport::CodeOf([&] { strategy.UpdateMathRule(first, stored); }), KELCode::JsonMemberTypeMismatch);
}

}  // namespace
