// The code-data step's configuration files, its SQL layer factory and its
// other exported operations, called as the step calls them on the fixture's
// installation (tests/fixtures/codedata).
#include "CodeDataFixture.h"
#include "UpgradeCodeDataStrategy2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "testsupport/StatementGolden.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"

#include <set>

namespace {

using testsupport::LogCapture;
using Strategy = CUpgradeCodeDataStrategy2024;

// Function name under which ParseCodeXmlFile logs its node errors, matched against the captured
// log.
const char* const kXmlFunction = "CUpgradeCodeDataStrategy2024::ParseCodeXmlFile";
// Code expected for a module XML of the wrong shape. It is cast because the hex literal is above
// INT32_MAX.
const int32_t kXmlNodeNotExist = static_cast<int32_t>(0xA4C0004A);

// Each test gets the fixture's installation with handler and state contexts initialised, plus a
// fresh strategy object.
class CodeDataConfigTest : public numberingmovertest::CodeDataFixture {
protected:
    void SetUp() override
    {
        CodeDataFixture::SetUp();
        // Runs after the base SetUp, so the contexts are initialised on the fixture's files.
        InitializeContexts(handler, state);
    }
    void TearDown() override { state.Uninitialize(); }

    // Path of a file under codemanagement in the fixture's version tree.
    std::string Management(const std::string& relative) const { return VersionFile("codemanagement/" + relative); }
    // ParseCodeXmlFile takes only a file name, so the tests write module files into this folder.
    std::filesystem::path ModuleFile(const std::string& name) const
    {
        return Version() / "client/client_config/Cfg/zh-cn/GlobalCfg/ModuleCfg/MDMgr" / name;
    }

    CHandlerContext handler;
    CMigrationState state;
    Strategy strategy;
};

// Reads the fixture's standard strategy and classes files once and checks all four outputs.
TEST_F(CodeDataConfigTest, StrategyFilesGiveClassesMappingsNamesAndModuleFields)
{
    Strategy::UpgradeClassSet classes;
    Strategy::CodeTableConfigMap configs;
    Strategy::PropertyNameMap names;
    Strategy::XmlFieldSetMap fields;
    strategy.ParseUpgradeStrategy(state, Management("upgrade_strategy.json"), Management("upgrade_classes.json"),
                                  classes, configs, names, fields);

    EXPECT_EQ(classes, (Strategy::UpgradeClassSet{"code_material", "code_part", "code_product", "code_request"}));
    // Files by the lower-cased "new_file"; the request class's entry is not read.
    std::vector<std::string> keys;
    for (const auto& [name, mapping] : configs) keys.push_back(name);
    EXPECT_EQ(keys, (std::vector<std::string>{"code_material", "code_part", "code_product"}));
    // The custom file's items follow the standard file's.
    std::vector<std::string> material;
    // from_property values in file order, the standard file's items first. CODE appears twice
    // because both files list it.
    for (const auto& item : GetJsonObjectList(*configs.at("code_material"), "properties"))
        material.push_back(item->GetStringValue("from_property"));
    EXPECT_EQ(material, (std::vector<std::string>{"CODE", "NAME", "QTY", "MADE", "STATE", "HIDDEN", "CODE", "spec",
                                                  "startdate"}));
    // The class_id set in the config file is kept on the merged object.
    EXPECT_EQ(configs.at("code_material")->GetInt32Value("class_id"), 10);
    // Lower case; the first pair of a name stays (CODE -> code before CODE -> "").
    EXPECT_EQ(names, (Strategy::PropertyNameMap{{"code", "code"},   {"hidden", "hidden"}, {"made", "made"},
                                                {"name", "name"},   {"qty", "quantity"},  {"spec", "spec"},
                                                {"startdate", "startdate"}, {"state", "state"}}));
    // The attribute name "FIELD" is read too; code_part has no module file.
    EXPECT_EQ(fields, (Strategy::XmlFieldSetMap{
                          {"code_material", {"code", "made", "name", "qty", "spec", "startdate", "state"}},
                          {"code_product", {"code", "name"}}}));
}

TEST_F(CodeDataConfigTest, MissingFilesAndMembersAreReadAsTheStepReadsThem)
{
    // A custom file without its standard file is not read.
    testsupport::WriteFile(Management("upgrade_custom_strategy/code_ghost.json"),
                           R"({"properties": [{"from_property": "GHOST", "to_property": "ghost"}]})");
    Strategy::PropertyNameMap names;
    Strategy::CodeTableConfigMap configs;
    strategy.ParseCodeCfg(state, "code_ghost.json", names, configs);
    // Neither map is touched when the standard file is absent.
    EXPECT_TRUE(names.empty());
    EXPECT_TRUE(configs.empty());

    // Class lists may be missing; "upgrade_classes" and "file_name" may not.
    testsupport::WriteFile(Management("upgrade_classes.json"), "{}");
    Strategy::UpgradeClassSet classes;
    Strategy::XmlFieldSetMap fields;
    strategy.ParseUpgradeStrategy(state, Management("upgrade_strategy.json"), Management("upgrade_classes.json"),
                                  classes, configs, names, fields);
    EXPECT_TRUE(classes.empty());
    EXPECT_TRUE(configs.empty());
    // Each text lacks a required member: the first has no upgrade_classes, and the second has an
    // entry with no file_name.
    for (const char* text : {"{}", R"({"upgrade_classes": [{"class_name": "code_material"}]})"}) {
        SCOPED_TRACE(text);
        testsupport::WriteFile(Management("upgrade_strategy.json"), text);
        // CodeOf runs the lambda and returns the thrown code; the shape test below expects 0 when
        // nothing fails.
        EXPECT_EQ(testsupport::CodeOf([&] {
                      strategy.ParseUpgradeStrategy(state, Management("upgrade_strategy.json"),
                                                    Management("upgrade_classes.json"), classes, configs, names, fields);
                  }),
                  KELCode::JsonMemberNotExist);
    }

    // The part map keeps the letter case of its names; the first pair stays.
    Strategy::PropertyNameMap part;
    // The fixture's part.json supplies the three pairs, with keys kept as written rather than
    // lower-cased.
    strategy.ParsePartMap(state, part);
    EXPECT_EQ(part, (Strategy::PropertyNameMap{{"PartName", "name"}, {"Spec", "spec"}, {"Weight", "weight"}}));
    // With part.json removed, ParsePartMap leaves the map empty instead of throwing.
    std::filesystem::remove(Version() / "data/class/part.json");
    Strategy::PropertyNameMap none;
    strategy.ParsePartMap(state, none);
    EXPECT_TRUE(none.empty());
}

TEST_F(CodeDataConfigTest, ModuleFilesOfAnotherShapeFailWithTheirRecord)
{
    // what names the case; record is null when the file should parse; fields is the set expected
    // under the file's key.
    struct Case {
        const char* what;
        const char* xml;
        const char* record;  // the text before the path
        std::set<std::string> fields;
    };
    const std::vector<Case> cases = {
        {"root of another name", "<Other><PropSet><Prop field='A'/></PropSet></Other>", "<Application> node not exists. file:", {}},
        {"a child that is no PropSet", "<Application><PropSet/><Prop field='A'/></Application>", "<Prop> node not exists. file:", {}},
        {"a grandchild that is no Prop", "<Application><PropSet><Prop field='A'/><Field/></PropSet></Application>",
         "<Prop> node not exists. file:", {}},
        // Names compared without regard to case; a Prop without field adds "".
        {"a Prop without field", "<application><propset><PROP Field='B'/><Prop name='x'/></propset><PropSet/></application>",
         nullptr, {"", "b"}},
    };
    // Every case rewrites shape.xml, so a successful parse lands under the key "shape", the name
    // without its extension.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        testsupport::WriteFile(ModuleFile("shape.xml"), c.xml);
        Strategy::XmlFieldSetMap fields;
        LogCapture log;
        const int32_t code = testsupport::CodeOf([&] { strategy.ParseCodeXmlFile(state, "shape.xml", fields); });
        if (c.record) {
            EXPECT_EQ(code, kXmlNodeNotExist);
            // The record is the case text, then the module file's full path, then the hr suffix
            // with the code.
            EXPECT_TRUE(log.Has(kXmlFunction, c.record + ModuleFile("shape.xml").string() + "<hr=0xA4C0004A>"));
        } else {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(fields, (Strategy::XmlFieldSetMap{{"shape", c.fields}}));
        }
    }
    // A module file that does not exist adds nothing and throws nothing.
    Strategy::XmlFieldSetMap fields;
    strategy.ParseCodeXmlFile(state, "missing.xml", fields);
    EXPECT_TRUE(fields.empty());
}

TEST_F(CodeDataConfigTest, OnlyTheThreeDatabaseTypesHaveALayer)
{
    // Each of the three supported types yields a non-null layer.
    for (DBType type : {DBTYPE_SQLSERVER, DBTYPE_ORACLE, DBTYPE_POSTGRESQL}) EXPECT_TRUE(strategy.CreateUpgradeDatabase(type));
    // Values 0 and 4 map to no layer and throw, with a record naming the number given.
    for (int type : {0, 4}) {
        SCOPED_TRACE(type);
        LogCapture log;
        EXPECT_EQ(testsupport::CodeOf([&] { strategy.CreateUpgradeDatabase(static_cast<DBType>(type)); }),
                  static_cast<int32_t>(0xA4C00110));
        EXPECT_TRUE(log.Has("CUpgradeCodeDataStrategy2024::CreateUpgradeDatabase",
                            "Not supported database type. dbType=" + std::to_string(type) + "<hr=0xA4C00110>"));
    }
}

// Items completed from the 2024 class and the new class's field dictionary;
// a property either side lacks fails with its record.
TEST_F(CodeDataConfigTest, ConvertPropertiesCompletesItemsFromBothModels)
{
    // Loads the 2024 client model and the field dictionary of the new code_request table.
    const auto dictionary = CMetaMgr2024::Instance().LoadClientMeta(state);
    const auto meta = CGlobalContext::Instance().GetMetaDictionary();
    const auto fields = meta->GetTableFieldDict(meta->QueryTableDescriptor("code_request"));
    Strategy::PropertyList items = {coremovertest::Json(R"({"from_property": "title", "to_property": "Title", "conversion_method": "none"})"),
                                    coremovertest::Json(R"({"to_property": "name", "conversion_method": "fixed_value", "default_value": "x"})")};
    // Items are completed in place. The "none" item gains from_field, both property types,
    // to_field and an empty default_value. The "fixed_value" item keeps its default and gains only
    // to_field and to_property_type. The target "Title" is matched without regard to case and
    // gives to_field "title".
    strategy.ConvertProperties(dictionary, dictionary->GetClass("MDMRequest"), fields, "code_request", items);
    EXPECT_EQ(items[0]->ToJson(),
              R"({"from_property":"title","to_property":"Title","conversion_method":"none","from_field":"TITLE","from_property_type":"string","to_field":"title","to_property_type":"string","default_value":""})");
    EXPECT_EQ(items[1]->ToJson(),
              R"({"to_property":"name","conversion_method":"fixed_value","default_value":"x","to_field":"name","to_property_type":"string"})");

    struct Case {
        const char* item;
        const char* record;
    };
    // A missing source and a missing target give the same code and message. The message names
    // MDMRequest with the name as written for the source, and code_request with the name
    // lower-cased for the target.
    for (const Case& c : {Case{R"({"from_property": "Missing", "to_property": "title"})",
                               "source properyt not exist.class:MDMRequest property:Missing<hr=0xA4C00055>"},
                          Case{R"({"from_property": "Title", "to_property": "Nowhere"})",
                               "source properyt not exist.class:code_request property:nowhere<hr=0xA4C00055>"}}) {
        SCOPED_TRACE(c.item);
        Strategy::PropertyList bad = {coremovertest::Json(c.item)};
        LogCapture log;
        EXPECT_EQ(testsupport::CodeOf([&] {
                      strategy.ConvertProperties(dictionary, dictionary->GetClass("MDMRequest"), fields, "code_request", bad);
                  }),
                  static_cast<int32_t>(0xA4C00055));
        EXPECT_TRUE(log.Has("CUpgradeCodeDataStrategy2024::ConvertProperties", c.record));
    }
}

TEST_F(CodeDataConfigTest, CustomisedRulesAreCounted)
{
    // Three rows in code2_custom_rule, so the counted total should be 3.
    db.Legacy().Exec("CREATE TABLE code2_custom_rule (db_id int); INSERT INTO code2_custom_rule VALUES (1), (2), (3)");
    // Starts at -1 so the test shows that the call writes the count. The other outputs are not
    // checked.
    int32_t count = -1;
    std::string first, second;
    std::map<std::string, std::string> names;
    std::map<std::string, Strategy::JsonPtr> objects;
    strategy.ParseCustomizedCodeCfg(state.GetDatabaseConnection(), count, first, second, names, objects);
    EXPECT_EQ(count, 3);
}

}  // namespace
