/*
 * Checks the record-building steps of the code metadata upgrade. These turn module-configuration
 * fields and uploaded class properties into property and lookup records, and build the upgrade
 * property set, its class record and the class mapping file. Each test works through a RunEnv,
 * whose RunState gathers records in storeList for new rows and updateList for rows already stored;
 * the tests read those records back by type and internal name. A SeenList carries what one class
 * has handled, while the RunState remembers what the whole run queued. A second SeenList therefore
 * shows run-wide deduplication.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/CustomProps.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/PropertySets.h"

#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "pkg/rt/Logger.h"

#include "CodeMetaFixture.h"

#include <gtest/gtest.h>

using codemetatest::CodeMetaEnv;
using nlohmann::json;
using upgradecodemeta::ClassProperty;
using upgradecodemeta::Prop;
using upgradecodemeta::RunState;

namespace {

// A run over the fixture's store and version folder, in simplified Chinese.
struct RunEnv {
    CodeMetaEnv env;
    // Members are built in declaration order: the querier needs env's database connection, and run
    // is built from the querier, logger, version folder and language, so this order must stay.
    meta::OdbcQuery querier{env.db.Conner(), env.db.log.logger};
    RunState run{querier, rt::GetLogger(), env.versionFolder.string(), "zh-cn"};

    // "store <kind> <name>" / "update <kind> <name>" for each queued record, in order.
    std::vector<std::string> Queued() const
    {
        // All store entries come before all update entries, so positions show order within each
        // list, not across the two.
        std::vector<std::string> out;
        for (const auto& r : run.storeList) out.push_back("store " + r->MetaElement()->Type + " " + r->MetaElement()->InternalName);
        for (const auto& r : run.updateList) out.push_back("update " + r->MetaElement()->Type + " " + r->MetaElement()->InternalName);
        return out;
    }
    // Finds the record by internal name, store list first, and parses its marshalled JSON; a name
    // in neither list gives a null json.
    json Document(const std::string& name) const
    {
        for (const auto* list : {&run.storeList, &run.updateList}) {
            for (const auto& r : *list) {
                if (r->MetaElement()->InternalName == name) return json::parse(r->MarshalMeta().data);
            }
        }
        return json();
    }
};

}  // namespace

TEST(CodeUpgradeCustomProp, ModuleConfigurationFieldsBecomeProperties)
{
    RunEnv r;
    upgradecodemeta::SeenList seen;
    std::vector<std::string> list;
    // The set holds the lower-cased name, yet field Code is skipped, so the check is made on the
    // lowered field.
    const std::set<std::string> mapped = {"code"};
    // Cases share seen, list and the run, so their order matters: MODEL is skipped only because
    // Model came first. A fourth value of 42 gives datatime with length 0; otherwise the third
    // value sets a string length, 128 when empty and 20 for "+20".
    struct Case {
        Prop prop;
        const char* queued;  // nullptr: nothing queued
        const char* dataType;
        int64_t length;
    } cases[] = {
        {{"启用日期", "StartDate", "", 42}, "store property startdate", "datatime", 0},
        {{"型号", "Model", "", 1}, "store property model", "string", 128},
        {{"颜色", "COLOR", "+20", 7}, "store property color", "string", 20},
        {{"型号", "MODEL", "10", 1}, nullptr, nullptr, 0},      // seen for this class in another case
        {{"编码", "Code", "10", 1}, nullptr, nullptr, 0},       // mapped by the class's file
        {{"备注", "Remark", "", 1}, "update property remark", "string", 128},  // stored by an earlier upgrade
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop.field);
        const auto before = r.Queued().size();
        ASSERT_FALSE(upgradecodemeta::GetCodeUpgradeCustomProp(r.run, seen, mapped, c.prop, list));
        auto queued = r.Queued();
        if (!c.queued) {
            // A skipped field queues nothing at all, neither a store nor an update.
            EXPECT_EQ(queued.size(), before);
            continue;
        }
        ASSERT_EQ(queued.size(), before + 1);
        EXPECT_NE(std::find(queued.begin(), queued.end(), c.queued), queued.end());
        // Records are named by the lower-cased field, so StartDate is found as startdate.
        json doc = r.Document(setupkit::utils::ToLower(c.prop.field));
        EXPECT_EQ(doc["data_type"], c.dataType);
        EXPECT_EQ(doc["length"], c.length);
        // Module fields get the label as both display name and description, under the run's zh-cn.
        EXPECT_EQ(doc["display_name"], doc["description"]);
        EXPECT_EQ(doc["display_name"]["zh-cn"], c.prop.name);
    }
    // list gains the lowered name of each queued field, the updated remark included, and nothing
    // for skipped ones.
    EXPECT_EQ(list, (std::vector<std::string>{"startdate", "model", "color", "remark"}));

    // Met again by a later class of the same run: not queued a second time.
    upgradecodemeta::SeenList other;
    // A fresh SeenList isolates the run-wide check: storeList stays at startdate, model and color,
    // since remark went to updateList.
    ASSERT_FALSE(upgradecodemeta::GetCodeUpgradeCustomProp(r.run, other, {}, {"型号", "model", "", 1}, list));
    EXPECT_EQ(r.run.storeList.size(), 3u);

    // A length that is no number stops the run.
    errorhandler::Error err =
        upgradecodemeta::GetCodeUpgradeCustomProp(r.run, other, {}, {"重量", "Weight", "abc", 1}, list);
    // The error is returned, and the log record carries the offending text after the message.
    ASSERT_TRUE(err);
    EXPECT_NE(r.env.ws.Logs().find("\"msg\":\"Error converting string to int:abc\""), std::string::npos);
}

TEST(RequestUpgradeProp, UploadedPropertiesTheShippedClassLacks)
{
    RunEnv r;
    upgradecodemeta::SeenList seen;
    std::vector<std::string> list;
    // The shipped class has Title, and the first case below with lower-case title is still treated
    // as shipped, so the match ignores case.
    const std::vector<ClassProperty> shipped = {{"Title", "Title", "TITLE", {"9", "256", ""}}};
    // In each inner brace the first value is the type code and the last the default: 3, 8, 12 and
    // 11 give int8, datatime, a string of 128 and lookup.
    struct Case {
        ClassProperty prop;
        const char* dataType;  // nullptr: not custom
        int64_t length;
        const char* defaultVal;
    } cases[] = {
        {{"title", "标题", "title", {"9", "", ""}}, nullptr, 0, ""},  // shipped in another case
        {{"Qty", "数量", "Qty", {"3", "", "7"}}, "int8", 0, "7"},
        {{"Due", "到期", "Due", {"8", "", ""}}, "datatime", 0, ""},
        {{"Kind", "种类", "Kind", {"12", "", "x"}}, "string", 128, "x"},
        // Position 2 of the lookup file (defaultval's last non-zero digit).
        {{"Priority", "优先级", "Priority", {"11", "", "20"}}, "lookup", 0, "Priority_2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.prop.field);
        const auto before = r.run.storeList.size();
        ASSERT_FALSE(upgradecodemeta::GetRequestUpgradeProp(r.run, seen, shipped, c.prop, list)) << r.env.ws.Logs();
        if (!c.dataType) {
            EXPECT_EQ(r.run.storeList.size(), before);
            continue;
        }
        json doc = r.Document(setupkit::utils::ToLower(c.prop.field));
        EXPECT_EQ(doc["data_type"], c.dataType);
        EXPECT_EQ(doc["length"], c.length);
        EXPECT_EQ(doc["default_val"], c.defaultVal);
        // Uploaded class properties leave description null, unlike module fields.
        EXPECT_TRUE(doc["description"].is_null());
    }
    // A lookup field queues its lookup, named from the field as written plus _lookup, just before
    // its lower-cased property.
    EXPECT_EQ(r.Queued(), (std::vector<std::string>{"store property qty", "store property due", "store property kind",
                                                    "store lookup Priority_lookup", "store property priority"}));

    // The same lookup field in a later class: no second lookup, no default.
    upgradecodemeta::SeenList other;
    ClassProperty again{"Priority", "优先级", "Priority", {"11", "", "1"}};
    ASSERT_FALSE(upgradecodemeta::GetRequestUpgradeProp(r.run, other, {}, again, list));
    // storeList stays at five, four properties and one lookup, so neither the lookup nor the
    // property is queued again.
    EXPECT_EQ(r.run.storeList.size(), 5u);

    // A default of 0 names no item.
    RunEnv fresh;
    ClassProperty zero{"Priority", "优先级", "Priority", {"11", "", "0"}};
    upgradecodemeta::SeenList s;
    ASSERT_FALSE(upgradecodemeta::GetRequestUpgradeProp(fresh.run, s, {}, zero, list));
    // A default of 0 yields an empty default_val.
    EXPECT_EQ(fresh.Document("priority")["default_val"], "");
}

TEST(PropertySet, ANewSetCustomisesTheClassOnceAndItsFileIsRewrittenEachTime)
{
    RunEnv r;
    const std::string out = r.env.versionFolder.string() + "/out/";
    // An empty property list queues nothing and does not create the output folder.
    ASSERT_FALSE(upgradecodemeta::StoreProSetAndCustomedClass(r.run, out, {}, "MDMMaterial", "code_material"));
    EXPECT_TRUE(r.Queued().empty());
    EXPECT_FALSE(std::filesystem::exists(out));

    ASSERT_FALSE(upgradecodemeta::StoreProSetAndCustomedClass(r.run, out, {"a", "b"}, "MDMMaterial", "code_material"));
    // The set is named after the new class plus _upgrade_propertyset and is queued before the
    // class that carries it.
    EXPECT_EQ(r.Queued(), (std::vector<std::string>{"store property_set code_material_upgrade_propertyset",
                                                    "store class code_material"}));
    EXPECT_EQ(r.run.storeList[1]->PersistenceColumns().OwnerType, 1);
    // A second mapping file of the same class: nothing queued, its file replaces the first.
    ASSERT_FALSE(upgradecodemeta::StoreProSetAndCustomedClass(r.run, out, {"c"}, "MDMMaterial2", "code_material"));
    // The set and class already queued for code_material are not queued again. The mapping file,
    // named after the new class, is rewritten with the second source class and its fields.
    EXPECT_EQ(r.Queued().size(), 2u);
    EXPECT_EQ(testsupport::ReadFile(out + "code_material.json"),
              upgradecodemeta::classMappingText("MDMMaterial2", "code_material", {"c"}).value);
}

TEST(PropertySet, AStoredSetIsUpdatedAndItsClassLeftAsStored)
{
    RunEnv r;
    r.env.db.Insert("release", 1, "property_set", "code_material_upgrade_propertyset",
                    R"({"meta_type":"property_set","internal_name":"code_material_upgrade_propertyset","properties":["a"]})");
    const std::string out = r.env.versionFolder.string() + "/out/";
    ASSERT_FALSE(upgradecodemeta::StoreProSetAndCustomedClass(r.run, out, {"a", "b"}, "MDMMaterial", "code_material"));
    // The stored set is updated in place, and no class row is queued.
    EXPECT_EQ(r.Queued(), (std::vector<std::string>{"update property_set code_material_upgrade_propertyset"}));
    EXPECT_EQ(r.Document("code_material_upgrade_propertyset")["properties"], (json{"a", "b"}));
    // The mapping file is written even when only the set is updated.
    EXPECT_TRUE(std::filesystem::exists(out + "code_material.json"));
}

TEST(PropertySet, TheClassToCarryANewSet)
{
    const std::string customised =
        R"({"meta_type":"class","internal_name":"code_product","property_sets":["mine"],"table_name":"t_mine"})";
    {
        // A class customised already gets the set on its own row.
        RunEnv r;
        // The stored class already has its own set mine, so the run updates that row instead of
        // storing a new one.
        r.env.db.Insert("release", 1, "class", "code_product", customised);
        ASSERT_FALSE(upgradecodemeta::StoreProSetAndCustomedClass(r.run, r.env.versionFolder.string() + "/out/", {"x"},
                                                                  "MDMProduct", "code_product"));
        EXPECT_EQ(r.Queued(), (std::vector<std::string>{"store property_set code_product_upgrade_propertyset",
                                                        "update class code_product"}));
        // The new set is appended after the existing mine.
        EXPECT_EQ(r.Document("code_product")["property_sets"], (json{"mine", "code_product_upgrade_propertyset"}));
    }
    {
        // A class the store lacks cannot carry it.
        RunEnv r;
        errorhandler::Error err = upgradecodemeta::StoreProSetAndCustomedClass(
            r.run, r.env.versionFolder.string() + "/out/", {"x"}, "MDMGhost", "code_ghost");
        ASSERT_TRUE(err);
        // The error names the missing class in quotes.
        EXPECT_NE(err.Text().find("no class \"code_ghost\""), std::string::npos) << err.Text();
    }
}

TEST(PropertySet, MappingFileText)
{
    // Names with <, & and > and a non-ASCII name show the writer's escaping.
    auto text = upgradecodemeta::classMappingText("Old<&>", "new", {"a>b", "中"});
    ASSERT_FALSE(text.err);
    EXPECT_EQ(text.value,
              "{\n   \"from_class\": \"Old\\u003c\\u0026\\u003e\",\n   \"to_class\": \"new\",\n   \"properties\": [\n"
              "      {\n         \"from_property\": \"a\\u003eb\",\n         \"to_property\": \"a\\u003eb\",\n"
              "         \"conversion_method\": \"none\"\n      },\n"
              "      {\n         \"from_property\": \"中\",\n         \"to_property\": \"中\",\n"
              "         \"conversion_method\": \"none\"\n      }\n   ]\n}");
    // A byte that is not valid UTF-8 makes the text an error.
    EXPECT_TRUE(upgradecodemeta::classMappingText("a", "b", {"\xff"}).err);
}
