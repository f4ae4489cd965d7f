// The class permission rules of the permission step end to end through the
// strategy runner: the 2024 rules of Material (mapped to raw_material, with a
// mapping file), Tool (mapped to tool, without one) and of class 1702 (no
// class mapping), and a rule the installation had before the run.
#include "AccessFixture.h"

#include "UpgradeClsPermRuleStrategy2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/context.h"
#include "kel/entity.h"
#include "kel/log.h"

#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// Function names as the log records them; the tests match records by this function name together
// with a text or text prefix.
const char* const kSetClsPermRule = "CUpgradeClsPermRuleStrategy2024::SetClsPermRule";
const char* const kSetRuleName = "CUpgradeClsPermRuleStrategy2024::SetRuleName";

// Rule 3's value: 95 characters of three bytes each.
const std::string kLongValue = std::string("甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸") +
                               "甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸甲乙丙丁戊己庚辛壬癸" +
                               "甲乙丙丁戊己庚辛壬癸子丑寅卯辰";

// The value before the property is mapped by it all the same.
const std::string kExpression1 =
    R"(<exp><seg lsn="1" var1="grade_b" vr="grade" cop="4" lop="0"/>)"
    R"(<seg vr="density" cop="6" var1="1.5" var2="7.8" rsn="1" lop=""/></exp>)";
// "Z" is no grade: kept. "Code" comes from the parent class's file,
// "Revision" from the behaviour's.
const std::string kExpression2 =
    R"(<exp><seg var1="Z" vr="grade" cop="5" lop="1"/><seg vr="material_code" cop="9" var1="M-" lop=""/>)"
    R"(<seg vr="revision_code" cop="3" var1="C" lsn="0" rsn="-1" lop=""/></exp>)";
// Rule 3: in Chinese its name is "供应商包含" (5 characters, 15 bytes) plus the 95 characters of
// kLongValue (285 bytes), 300 bytes in all, so it runs past the 255-byte limit.
const std::string kExpression3 = R"(<exp><seg vr="supplier_name" cop="7" var1=")" + kLongValue + R"(" lop=""/></exp>)";
// A property without mapping keeps its name.
const std::string kExpression4 = R"(<exp><seg vr="IsLatest" cop="x" var1="1" lop=""/></exp>)";
// Tool's rule. Class 1701 has no mapping file, so this text comes through unchanged and "Size" is
// not renamed.
const std::string kToolExpression = R"(<exp><seg vr="Size" cop="4" var1="M"/></exp>)";
// The rule that is already in the new database as object 5. It is outside the middle table, has no
// name, and no run may touch it.
const std::string kInstalledRule = R"(<exp><seg vr="Grade" cop="4" var1="B"/></exp>)";

// Each query reads the new database. u_classexpindexset links each migrated 2024 rule (class id,
// filter index) to the object_id of its new rule.
class ClsPermRuleStrategyTest : public accessmovertest::AccessFixture {
protected:
    // object_id is left out because ids are handed out during the run; RuleIds gets them when a
    // test needs them.
    Rows MiddleRows()
    {
        return Query("SELECT source_secu_class_id, source_property_filter_index, internal_name, rbac_meta_internal_name "
                     "FROM u_classexpindexset ORDER BY 1, 2");
    }
    // Each migrated rule by its 2024 class and number.
    Rows Rules()
    {
        // The key is text such as "1700_1", so ORDER BY 1 sorts it as text; with one-digit indexes
        // that is the same as sorting by class and then by number.
        return Query("SELECT m.source_secu_class_id || '_' || m.source_property_filter_index, r.internal_name, "
                     "r.rbac_meta_internal_name, r.permission_rule_expression, r.name FROM u_classexpindexset m "
                     "JOIN t_class_permission_rule r ON r.object_id = m.object_id ORDER BY 1");
    }
    // The new rule id of each 2024 rule, as text.
    std::map<std::string, std::string> RuleIds()
    {
        // Filled from both runs of the first test so that equal maps show that the second run
        // handed out no new ids.
        std::map<std::string, std::string> ids;
        for (const auto& row : Query("SELECT source_secu_class_id || '_' || source_property_filter_index, "
                                     "object_id FROM u_classexpindexset"))
            ids[*row[0]] = *row[1];
        return ids;
    }
    Rows InstalledRule()
    {
        return Query("SELECT rbac_meta_internal_name, permission_rule_expression, name FROM t_class_permission_rule "
                     "WHERE object_id = 5");
    }

    // Four rules of 1700 under raw_material, one of 1701 under tool, and none of 1702.
    const Rows kMiddleRows = {{"1700", "1", "class_permission_rule", "raw_material"},
                              {"1700", "2", "class_permission_rule", "raw_material"},
                              {"1700", "3", "class_permission_rule", "raw_material"},
                              {"1700", "4", "class_permission_rule", "raw_material"},
                              {"1701", "1", "class_permission_rule", "tool"}};
};

TEST_F(ClsPermRuleStrategyTest, RulesAreCopiedRewrittenAndNamedInChineseOnceOnly)
{
    // Chinese names are built only for this language; the next test keeps the fixture's language
    // and gets default names only. RuleRewriteTest passes "zh-CN", so the check is not
    // case-sensitive.
    language = "zh-cn";
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    // Class 1702 has no class mapping: its rule is not migrated.
    EXPECT_EQ(MiddleRows(), kMiddleRows);
    auto ids = RuleIds();
    ASSERT_EQ(ids.size(), 5u);
    // Every new id is at least 11, which keeps it clear of the installed rule's 5.
    for (const auto& [rule, id] : ids) EXPECT_GE(std::stoll(id), 11) << rule;

    // The 300-byte name is cut to 255 bytes: 85 whole characters.
    const std::string cut = "供应商包含" + kLongValue.substr(0, 80 * 3);
    // Rule 1: lsn/rsn "1" add the brackets, and the lookup value grade_b shows in its display form
    // 乙级. A default name is the class name followed by the rule's new object_id, as in
    // "raw_material" + ids["1700_4"].
    const Rows expected = {
        {"1700_1", "class_permission_rule", "raw_material", kExpression1, "(等级等于乙级并且密度介于1.5和7.8之间)"},
        {"1700_2", "class_permission_rule", "raw_material", kExpression2,
         "等级不等于Z或者材料编码前包含M-并且版本小于等于C"},
        {"1700_3", "class_permission_rule", "raw_material", kExpression3, cut},
        // cop "x" is no number: the default name.
        {"1700_4", "class_permission_rule", "raw_material", kExpression4, "raw_material" + ids["1700_4"]},
        // No mapping file: the 2024 expression and the default name.
        {"1701_1", "class_permission_rule", "tool", kToolExpression, "tool" + ids["1701_1"]},
    };
    EXPECT_EQ(Rules(), expected);
    // 5 characters of the prefix plus 80 of kLongValue make 85 characters: 15 + 240 = 255 bytes.
    EXPECT_EQ(cut.size(), 255u);
    // The rule the installation had is left alone.
    EXPECT_EQ(InstalledRule(), (Rows{{"raw_material", kInstalledRule, std::nullopt}}));

    // Property mapping troubles are logged under SetClsPermRule and the step still ends with 200.
    EXPECT_TRUE(log.HasPrefix(kSetClsPermRule, "property mapping error! property isvar1"));
    // This record goes with rule 4's fallback to the default name, which is logged and not raised
    // as an error.
    EXPECT_TRUE(log.Has(kSetRuleName, "SetRuleName throw a unknown error"));

    // Done once: the middle table holds rows.
    db.Target().Exec("UPDATE t_class_permission_rule SET name = 'renamed' WHERE object_id = " + ids["1700_1"]);
    // The second run adds no middle rows, keeps every id and leaves the edited name as it is.
    // There are 6 rules: the 5 migrated ones and the installed one.
    ASSERT_EQ(InvokePermission(), 200);
    EXPECT_EQ(MiddleRows(), kMiddleRows);
    EXPECT_EQ(RuleIds(), ids);
    EXPECT_EQ(Query("SELECT name FROM t_class_permission_rule WHERE object_id = " + ids["1700_1"]),
              (Rows{{"renamed"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM t_class_permission_rule"), (Rows{{"6"}}));
}

// The fixture's language is left as it is here, so every rule, the named ones too, gets the
// default name of class plus id.
TEST_F(ClsPermRuleStrategyTest, OtherLanguagesGiveOnlyDefaultNames)
{
    ASSERT_EQ(InvokePermission(), 200);
    auto ids = RuleIds();
    const Rows expected = {
        {"1700_1", "class_permission_rule", "raw_material", kExpression1, "raw_material" + ids["1700_1"]},
        {"1700_2", "class_permission_rule", "raw_material", kExpression2, "raw_material" + ids["1700_2"]},
        {"1700_3", "class_permission_rule", "raw_material", kExpression3, "raw_material" + ids["1700_3"]},
        {"1700_4", "class_permission_rule", "raw_material", kExpression4, "raw_material" + ids["1700_4"]},
        {"1701_1", "class_permission_rule", "tool", kToolExpression, "tool" + ids["1701_1"]},
    };
    EXPECT_EQ(Rules(), expected);
    EXPECT_EQ(InstalledRule(), (Rows{{"raw_material", kInstalledRule, std::nullopt}}));
}

// A rule store the database refuses takes the copies with it; the next run
// starts again and completes.
TEST_F(ClsPermRuleStrategyTest, AFailedStoreLeavesNoMiddleRowAndNoRule)
{
    // The constraint refuses only names that start with "tool", which hits the default name of
    // 1701's rule. The raw_material rules are missing afterwards as well, so all rules and middle
    // rows are written or dropped together.
    db.Target().Exec("ALTER TABLE t_class_permission_rule ADD CONSTRAINT no_tool_names CHECK (name NOT LIKE 'tool%')");
    EXPECT_EQ(InvokePermission(), KELCode::DatabaseError);
    EXPECT_TRUE(MiddleRows().empty());
    EXPECT_EQ(Query("SELECT object_id FROM t_class_permission_rule"), (Rows{{"5"}}));

    // Once the constraint is gone, the same installation migrates all five rules, so the failed
    // run left nothing in the way.
    db.Target().Exec("ALTER TABLE t_class_permission_rule DROP CONSTRAINT no_tool_names");
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(MiddleRows(), kMiddleRows);
    EXPECT_EQ(Rules().size(), 5u);
}

TEST_F(ClsPermRuleStrategyTest, WithoutItsMiddleTableTheStepFailsAndWithoutRulesNothingRuns)
{
    // Only this strategy's work is looked at: the other two find themselves done.
    db.Target().Exec("CREATE TABLE u_actorbehasecuset (source_object_id int)");
    db.Target().Exec("DROP TABLE u_wfprocessinst");
    // The 2024 rules are still there but their middle table is gone, so the step fails with
    // DatabaseError and does not recreate the table.
    db.Target().Exec("DROP TABLE u_classexpindexset");
    EXPECT_EQ(InvokePermission(), KELCode::DatabaseError);
    // Without 2024 rules only their count runs: the missing table is not read.
    db.Legacy().Exec("DELETE FROM t_classexpindexset");
    EXPECT_EQ(InvokePermission(), 200);
    // Only the installed rule remains, so the run without 2024 rules wrote nothing.
    EXPECT_EQ(Query("SELECT object_id FROM t_class_permission_rule"), (Rows{{"5"}}));
}

// A mapping folder that cannot be listed ends the step before any change.
TEST_F(ClsPermRuleStrategyTest, AMappingFolderThatCannotBeListedEndsTheStep)
{
    // A file is written where the folder broken/class would be, so the class mapping files cannot
    // be listed. GetClassPropertyMappingDict logs the path together with the code 0xA4C00201, and
    // the step returns FileError.
    const auto folder = Version() / "broken/class";
    testsupport::WriteFile(folder, "a file where the folder of class files would be");
    LogCapture log;
    EXPECT_EQ(InvokePermission(), KELCode::FileError);
    EXPECT_TRUE(log.Has("CUpgradeClsPermRuleStrategy2024::GetClassPropertyMappingDict",
                        "CFileHelper::GetFilesOfDir path:" + folder.string() + "<hr=0xA4C00201>"));
    EXPECT_TRUE(MiddleRows().empty());
}

// The rewriting and naming of single rules, beside the step.
class RuleRewriteTest : public accessmovertest::AccessFixture, public CUpgradeClsPermRuleStrategy2024 {
protected:
    // The rule is only built in memory, as object 12 of raw_material, so every default name in
    // these tests is "raw_material12". A name is set only when one is given.
    std::shared_ptr<CEntity> Rule(const std::string& expression, const std::string& name = "")
    {
        auto rule = std::make_shared<CEntity>();
        rule->SetInternalName("class_permission_rule");
        rule->SetObjectId(12);
        rule->SetStringValue("rbac_meta_internal_name", "raw_material");
        rule->SetStringValue("permission_rule_expression", expression);
        if (!name.empty()) rule->SetStringValue("name", name);
        return rule;
    }
};

TEST_F(RuleRewriteTest, NamesOfSegmentsInChinese)
{
    struct Case {
        const char* what;
        std::string expression;
        std::string name;
    };
    // The elements are named e and s here rather than exp and seg, and names still come out, so
    // naming goes by the segments' attributes. For example, in the brackets case cop 0 gives 大于
    // and cop 1 gives 小于, lsn="2" and rsn="2" give two brackets each, and lsn="" and rsn="0" give
    // none: "密度大于1((密度小于3))".
    const std::vector<Case> cases = {
        {"a between without its second value", R"(<e><s vr="density" cop="6" var1="1.5"/></e>)", "密度介于1.5"},
        {"a code without a word", R"(<e><s vr="density" cop="11" var1="2"/></e>)", "密度2"},
        {"brackets: empty, two, none for 0; no join without lop", R"(<e><s lsn="" vr="density" cop="0" var1="1" rsn="0"/><s lsn="2" )"
                                              R"(vr="density" cop="1" var1="3" rsn="2"/></e>)",
         "密度大于1((密度小于3))"},
        {"a lookup value in its display form", R"(<e><s vr="grade" cop="4" var1="grade_c"/></e>)", "等级等于丙级"},
        {"a property the class lacks adds no text", R"(<e><s vr="nothing" cop="4" var1="x" lop="1"/>)"
                                                    R"(<s vr="supplier_name" cop="8" var1="Acme" lop=""/></e>)",
         "等于x或者供应商不包含Acme"},
        {"every word", R"(<e><s vr="density" cop="2" var1="1" lop="7"/><s vr="density" cop="3" var1="2" lop="0"/>)"
                       R"(<s vr="density" cop="5" var1="3" lop="0"/><s vr="density" cop="9" var1="4" lop="0"/>)"
                       R"(<s vr="density" cop="10" var1="5" lop="0"/></e>)",
         "密度大于等于1并且密度小于等于2并且密度不等于3并且密度前包含4并且密度后包含5"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto rule = Rule(c.expression);
        // SetRuleName writes the built name, or the fallback name, into the rule's "name" value.
        SetRuleName("raw_material", "zh-CN", rule);
        EXPECT_EQ(rule->GetStringValue("name"), c.name);
    }
}

TEST_F(RuleRewriteTest, NamesThatCannotBeBuiltFallBackToTheDefault)
{
    struct Case {
        const char* what;
        std::string className;
        std::string language;
        std::string expression;
        // When this is non-empty, a failure keeps it: only an empty name falls back to class plus
        // id.
        std::string name;    // the rule's name before
        std::string result;  // after
        std::string record;  // the error record, when one is written
    };
    const std::vector<Case> cases = {
        {"another language", "raw_material", "en-US", R"(<e><s vr="density" cop="4" var1="1"/></e>)", "",
         "raw_material12", ""},
        {"another language keeps a name", "raw_material", "en-US", "<e/>", "mine", "mine", ""},
        {"a lookup the property refers to is unknown", "raw_material", "zh-cn",
         R"(<e><s vr="legacy_grade" cop="4" var1="a"/></e>)", "", "raw_material12",
         "SetRuleName throw a kel exceptionlookup failed. class=raw_material property=legacy_grade<hr=0xA4C00052>"},
        {"a class the platform does not know", "no_such_class", "zh-cn", "<e/>", "", "raw_material12",
         "SetRuleName throw a kel exception"},
        {"a join that is no number", "raw_material", "zh-cn",
         R"(<e><s vr="density" cop="4" var1="1" lop="or"/><s vr="density"/></e>)", "", "raw_material12",
         "SetRuleName throw a unknown error"},
        {"an expression that is no XML", "raw_material", "zh-cn", "<e>", "named before", "named before",
         "SetRuleName throw a kel exception"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LogCapture log;
        auto rule = Rule(c.expression, c.name);
        SetRuleName(c.className, c.language, rule);
        EXPECT_EQ(rule->GetStringValue("name"), c.result);
        const auto records = log.WithKey("errormsg");
        // Cases that expect no record also make sure that no "errormsg" record at all was written.
        if (c.record.empty()) {
            EXPECT_TRUE(records.empty());
            continue;
        }
        ASSERT_FALSE(records.empty());
        EXPECT_EQ(records.back().function, kSetRuleName);
        // rfind(record, 0) == 0 checks that the last record's text starts with the expected text,
        // so anything after it may differ.
        EXPECT_EQ(records.back().text.rfind(c.record, 0), 0u) << records.back().text;
    }
}

TEST_F(RuleRewriteTest, AnExpressionNamingAPropertyTheClassLacksFailsTheRewrite)
{
    CHandlerContext handler;
    CMigrationState state;
    // Without the step runner, the contexts are set up here and the uploaded 2024 metadata is
    // loaded by hand, so that SetClsPermRule can be called directly on Material.
    InitializeContexts(handler, state);
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(state);
    // Density exists on Material and Weight does not. The failure at the second segment also keeps
    // the first segment's rewrite from being written.
    auto rule = Rule(R"(<exp><seg vr="Density" cop="4" var1="1"/><seg vr="Weight" cop="4" var1="2"/></exp>)");
    LogCapture log;
    std::string text;
    // CodeOf runs the call and gives back the code of the exception it threw, which here is
    // 0xA4C00055, and it puts the exception's text into text.
    EXPECT_EQ(testsupport::CodeOf([&] { SetClsPermRule(meta, meta->GetClass("Material"), {}, rule); }, &text),
              static_cast<int32_t>(0xA4C00055));
    EXPECT_TRUE(log.Has(kSetClsPermRule, "source properyt not exist.class:Material property:Weight<hr=0xA4C00055>"));
    // Nothing is written into the rule.
    EXPECT_EQ(rule->GetStringValue("permission_rule_expression"),
              R"(<exp><seg vr="Density" cop="4" var1="1"/><seg vr="Weight" cop="4" var1="2"/></exp>)");
}

}  // namespace
