/*
 * Runs UpgradeCodeMeta end to end over the CodeMetaEnv fixture: a version folder of strategy,
 * class and module-configuration files, plus a database of stored metadata rows. A run reads the
 * files and writes UTF-8 copies of module configurations. It builds property, lookup, set, class
 * and link records, writes one mapping file per class with custom fields, and stores the records
 * in one transaction. The tests compare resulting rows and their JSON documents against
 * kRowsAfterRun, and they check rollback, repeated runs, other languages and the refusals raised
 * before the transaction.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/UpgradeCodeMeta.h"

#include "CodeMetaFixture.h"

#include <gtest/gtest.h>

#include <algorithm>

using codemetatest::CodeMetaEnv;
using codemetatest::ScopedEnv;
using codemetatest::TranslateStandIn;
using nlohmann::json;

namespace {

// Takes a copy and sorts it, so row comparisons do not depend on store order.
std::vector<std::string> Sorted(std::vector<std::string> v)
{
    std::sort(v.begin(), v.end());
    return v;
}

// The rows after a run over the fixture: the store's own rows, the custom
// properties and lookups, the sets, and the customised classes and link.
const std::vector<std::string> kRowsAfterRun = Sorted({
    "release 0 class code_material", "release 1 class code_material",
    "release 0 class code_product", "release 1 class code_product",
    "release 0 class code_request", "release 1 class code_request",
    "release 0 link code_change_request_to_item",
    "release 0 link code_request_to_item", "release 1 link code_request_to_item",
    "release 1 lookup MEMRequestScope_lookup", "release 1 lookup Priority_lookup",
    "release 1 property color", "release 1 property linknote", "release 1 property maketime",
    "release 1 property memrequestscope", "release 1 property priority", "release 1 property qty",
    "release 1 property remark", "release 1 property reqreason", "release 1 property spec",
    "release 1 property startdate",
    "release 1 property_set code_material_upgrade_propertyset",
    "release 1 property_set code_product_upgrade_propertyset",
    "release 1 property_set code_request_upgrade_propertyset",
    "release 1 property_set code_request_to_item_upgrade_propertyset",
});

// Builds the three-language map a document holds; languages not given are empty strings.
json Names(const std::string& zhCn, const std::string& zhTw = "", const std::string& enUs = "")
{
    return json{{"en-us", enUs}, {"zh-cn", zhCn}, {"zh-tw", zhTw}};
}

// Builds the mapping file text the run should write; names go in unescaped, so it matches only
// names with nothing to escape, as in each call here.
std::string MappingText(const std::string& from, const std::string& to, const std::vector<std::string>& properties)
{
    std::string text = "{\n   \"from_class\": \"" + from + "\",\n   \"to_class\": \"" + to + "\",\n   \"properties\": [";
    for (size_t i = 0; i < properties.size(); ++i) {
        const std::string& p = properties[i];
        text += std::string(i ? "," : "") + "\n      {\n         \"from_property\": \"" + p +
                "\",\n         \"to_property\": \"" + p + "\",\n         \"conversion_method\": \"none\"\n      }";
    }
    return text + "\n   ]\n}";
}

}  // namespace

TEST(UpgradeCodeMeta, StoresTheCustomElementsAndWritesTheMappingFilesAndUtf8Copies)
{
    CodeMetaEnv env;
    // False means the run succeeded; otherwise the logs are printed.
    ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
    // Each row reads as release, a number, type and internal name; the sorted lists must match
    // exactly, so any extra or missing row fails.
    EXPECT_EQ(Sorted(env.Rows()), kRowsAfterRun) << env.ws.Logs();

    // Properties of the module configurations.
    json spec = env.Document(1, "property", "spec");
    EXPECT_EQ(spec["field"], "spec");
    EXPECT_EQ(spec["data_type"], "string");
    // The configuration has SPEC with field_len 64 and later spec with 10; length 64 shows the
    // first occurrence is stored and the later one skipped.
    EXPECT_EQ(spec["length"], 64);
    // Module fields carry the label in both display_name and description, under zh-cn only for
    // this run's language.
    EXPECT_EQ(spec["display_name"], Names("规格型号"));
    EXPECT_EQ(spec["description"], Names("规格型号"));
    EXPECT_EQ(spec["visibility"], "public");
    // StartDate has wndtype 42 and an empty field_len, which yields datatime with length 0.
    EXPECT_EQ(env.Document(1, "property", "startdate")["data_type"], "datatime");
    EXPECT_EQ(env.Document(1, "property", "startdate")["length"], 0);
    EXPECT_EQ(env.Document(1, "property", "color")["length"], 20);
    // Found in the store: rewritten with the new document.
    json remark = env.Document(1, "property", "remark");
    EXPECT_EQ(remark["length"], 128);
    EXPECT_EQ(remark["display_name"], Names("备注&说明"));
    // The rewritten remark row carries a modification time set by the update.
    EXPECT_NE(*env.db.pg.Target().Scalar("SELECT lastmodify_datetime::text FROM meta_element WHERE internal_name = 'remark'"),
              "0001-01-01 00:00:00");

    // Properties and lookups of the uploaded request class (a GB2312 file).
    json reason = env.Document(1, "property", "reqreason");
    EXPECT_EQ(reason["length"], 200);
    EXPECT_EQ(reason["display_name"], Names("申请原因"));
    // Properties from the uploaded class leave description null.
    EXPECT_TRUE(reason["description"].is_null());
    json priority = env.Document(1, "property", "priority");
    EXPECT_EQ(priority["data_type"], "lookup");
    EXPECT_EQ(priority["length"], 0);
    EXPECT_EQ(priority["default_val"], "Priority_2");
    EXPECT_EQ(env.Document(1, "property", "memrequestscope")["default_val"], "public_material");
    json qty = env.Document(1, "property", "qty");
    EXPECT_EQ(qty["data_type"], "int8");
    EXPECT_EQ(qty["default_val"], "5");
    EXPECT_EQ(env.Document(1, "property", "linknote")["default_val"], "无");
    json lookup = env.Document(1, "lookup", "Priority_lookup");
    EXPECT_EQ(lookup["display_name"], Names("优先级"));
    EXPECT_EQ(lookup["description"], Names("申请的优先级"));
    ASSERT_EQ(lookup["items"].size(), 2u);
    EXPECT_EQ(lookup["items"][0]["internal_name"], "Priority_1");
    EXPECT_EQ(lookup["items"][0]["display_name"], Names("高"));
    EXPECT_EQ(lookup["items"][0]["description"], Names("高优先级"));
    EXPECT_EQ(lookup["items"][1]["internal_name"], "Priority_2");
    json scope = env.Document(1, "lookup", "MEMRequestScope_lookup");
    std::vector<std::string> itemNames;
    for (const auto& item : scope["items"]) itemNames.push_back(item["internal_name"]);
    // An item with an empty internal name is kept in place, at the end.
    EXPECT_EQ(itemNames, (std::vector<std::string>{"public_material", "private_material", ""}));

    // Sets, and the classes and link that carry them.
    json set = env.Document(1, "property_set", "code_material_upgrade_propertyset");
    // Set members keep the order met in the configuration: spec, startdate, then remark from the
    // second PropSet.
    EXPECT_EQ(set["properties"], (json{"spec", "startdate", "remark"}));
    EXPECT_EQ(set["display_name"], Names(""));
    EXPECT_EQ(set["description"], Names(""));
    // A class set holds empty-label maps and no property_details, while the link set below leaves
    // description null instead.
    EXPECT_TRUE(set["property_details"].is_null());
    EXPECT_EQ(env.Document(1, "property_set", "code_request_upgrade_propertyset")["properties"],
              (json{"reqreason", "priority", "memrequestscope", "qty"}));
    json linkSet = env.Document(1, "property_set", "code_request_to_item_upgrade_propertyset");
    EXPECT_EQ(linkSet["properties"], (json{"linknote"}));
    EXPECT_TRUE(linkSet["description"].is_null());
    json material = env.Document(1, "class", "code_material");
    EXPECT_EQ(material["property_sets"], (json{"code_base", "code_material_upgrade_propertyset"}));
    EXPECT_EQ(material["table_name"], "t_code_material");
    // The release 0 row is untouched; only the customised release 1 row gains the set after
    // code_base.
    EXPECT_EQ(env.Document(0, "class", "code_material")["property_sets"], (json{"code_base"}));
    json link = env.Document(1, "link", "code_request_to_item");
    // The link carries only the new set and keeps its rolea.
    EXPECT_EQ(link["property_sets"], (json{"code_request_to_item_upgrade_propertyset"}));
    EXPECT_EQ(link["rolea"], "code_request");

    // Mapping files of the classes with custom fields, none for the links.
    const auto out = env.versionFolder / "codemanagement/upgrade_custom_strategy";
    EXPECT_EQ(testsupport::ReadFile(out / "code_material.json"),
              MappingText("MDMMaterial", "code_material", {"spec", "startdate", "remark"}));
    EXPECT_EQ(testsupport::ReadFile(out / "code_product.json"),
              MappingText("MDMProduct", "code_product", {"color", "maketime"}));
    EXPECT_EQ(testsupport::ReadFile(out / "code_request.json"),
              MappingText("MDMRequest", "code_request", {"reqreason", "priority", "memrequestscope", "qty"}));
    // Exactly three files are written, one per class with custom fields, and none for links.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(out), std::filesystem::directory_iterator()), 3);

    // UTF-8 copies of every module configuration pair.
    EXPECT_EQ(testsupport::ReadFile(env.ModuleCfg() / "MDMMaterial_utf8.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Application>\n  <PropSet name=\"基本\">\n"
              "    <Prop name=\"编码\" field=\"CODE\" field_len=\"40\" wndtype=\"1\"/>\n"
              "    <Prop name=\"名称\" field=\"NAME\" field_len=\"\" wndtype=\"1\"/>\n"
              "    <Prop name=\"规格型号\" field=\"SPEC\" field_len=\"64\" wndtype=\"1\"/>\n"
              "    <Prop name=\"启用日期\" field=\"StartDate\" field_len=\"\" wndtype=\"42\"/>\n  </PropSet>\n"
              "  <PropSet name=\"扩展\">\n    <Prop name=\"规格\" field=\"spec\" field_len=\"10\" wndtype=\"1\"/>\n"
              "    <Prop name=\"备注&amp;说明\" field=\"Remark\" field_len=\"\" wndtype=\"1\"/>\n  </PropSet>\n"
              "</Application>\n");
    // An upper-case declaration names the new encoding too.
    EXPECT_EQ(testsupport::ReadFile(env.ModuleCfg() / "MDMProduct_utf8.json.xml").substr(0, 39),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n");
    // Sources stay next to their copies, and MDMProduct's copy is named MDMProduct_utf8.json.xml,
    // so no MDMProduct_utf8.xml appears.
    EXPECT_TRUE(std::filesystem::exists(env.ModuleCfg() / "MDMProductNoMapping.xml"));
    EXPECT_FALSE(std::filesystem::exists(env.ModuleCfg() / "MDMProduct_utf8.xml"));
    EXPECT_TRUE(std::filesystem::exists(env.ModuleCfg() / "MDMRequest.xml"));

    // Missing files were skipped with a record each.
    const std::string logs = env.ws.Logs();
    // Missing strategy and relationship files do not fail the run; each is logged with its full
    // path and skipped.
    EXPECT_NE(logs.find("File doesn't exist! path=" + env.versionFolder.string() +
                        "/codemanagement/upgrade_strategy/MDMProductNoMapping.json"),
              std::string::npos)
        << logs;
    EXPECT_NE(logs.find("File doesn't exist! path=" + env.versionFolder.string() +
                        "/meta/Relationship/MDMChangeRequestLink.xml"),
              std::string::npos)
        << logs;
}

TEST(UpgradeCodeMeta, AFailureInTheTransactionLeavesTheStoreAsItWasAndTheNextRunStoresEverything)
{
    CodeMetaEnv env;
    const auto before = Sorted(env.Rows());
    // The stored remark is kept to show that the failed update did not change it.
    const json remarkBefore = env.Document(1, "property", "remark");
    // The last statement of the run, the update of the stored property, is refused.
    env.db.pg.Target().Exec(
        "CREATE FUNCTION refuse_remark() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
        "IF NEW.internal_name = 'remark' THEN RAISE EXCEPTION 'remark refused'; END IF; RETURN NEW; END $$");
    // The trigger raises only for the remark row and only on UPDATE, so every earlier statement of
    // the run has already executed inside the transaction when it fails.
    env.db.pg.Target().Exec(
        "CREATE TRIGGER refuse_remark BEFORE UPDATE ON meta_element FOR EACH ROW EXECUTE FUNCTION refuse_remark()");

    errorhandler::Error err = upgradecodemeta::UpgradeCodeMeta(env.factory);
    ASSERT_TRUE(err);
    EXPECT_NE(err.Text().find("remark refused"), std::string::npos) << err.Text();
    // Rows equal to before show that the earlier writes were rolled back with the refused update.
    EXPECT_EQ(Sorted(env.Rows()), before);
    EXPECT_EQ(env.Document(1, "property", "remark"), remarkBefore);
    // A BeginUpgradeMeta record shows the transaction had begun before the failure.
    EXPECT_NE(env.ws.Logs().find("\"msg\":\"BeginUpgradeMeta\""), std::string::npos);

    // What the failed run queued is queued again by the next one.
    env.db.pg.Target().Exec("DROP TRIGGER refuse_remark ON meta_element");
    ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
    // The failed run left nothing behind that blocks a full second run.
    EXPECT_EQ(Sorted(env.Rows()), kRowsAfterRun);
}

TEST(UpgradeCodeMeta, ARepeatedRunWritesOnlyTheElementsThatChanged)
{
    CodeMetaEnv env;
    ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
    // An earlier last modification on every row shows any row written again.
    const std::string earlier = "2001-02-03 04:05:06";
    // Every row is back-dated, so any row the next run rewrites shows a different time.
    env.db.pg.Target().Exec("UPDATE meta_element SET lastmodify_datetime = '" + earlier + "'");
    const auto stored = codemetatest::ElementRows(env.db.pg.Target());
    ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
    // Unchanged ElementRows, timestamps included, show that unchanged input rewrites no row.
    EXPECT_EQ(codemetatest::ElementRows(env.db.pg.Target()), stored);

    // A field added to the configuration since joins the set; the class keeps its row.
    const auto module = env.ModuleCfg() / "MDMMaterial_utf8.xml";
    // The UTF-8 copy is removed so the run makes it again from the edited source.
    std::filesystem::remove(module);
    std::string source = testsupport::ReadFile(env.ModuleCfg() / "MDMMaterial.xml");
    // Weight goes before the first PropSet's close, in the source's CRLF style, which places
    // weight after startdate and before remark in the set.
    source.insert(source.find("  </PropSet>"), "    <Prop name=\"Weight\" field=\"Weight\" field_len=\"8\" wndtype=\"1\"/>\r\n");
    testsupport::WriteFile(env.ModuleCfg() / "MDMMaterial.xml", source);

    ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
    auto expected = kRowsAfterRun;
    expected.push_back("release 1 property weight");
    EXPECT_EQ(Sorted(env.Rows()), Sorted(expected));
    EXPECT_EQ(env.Document(1, "property_set", "code_material_upgrade_propertyset")["properties"],
              (json{"spec", "startdate", "weight", "remark"}));
    EXPECT_EQ(env.Document(1, "class", "code_material")["property_sets"],
              (json{"code_base", "code_material_upgrade_propertyset"}));
    // Written: the new property and the set that gained it; nothing else.
    std::vector<std::string> written;
    for (const auto& r : env.db.pg.Target().Query("SELECT meta_type || ' ' || internal_name FROM meta_element WHERE "
                                                  "lastmodify_datetime <> '" + earlier + "' ORDER BY 1"))
        written.push_back(*r[0]);
    // Only the new property and the set that gained it were written; the class already carried the
    // set and kept its row.
    EXPECT_EQ(written, (std::vector<std::string>{"property weight", "property_set code_material_upgrade_propertyset"}));
}

TEST(UpgradeCodeMeta, LabelsInTraditionalChineseAndInEnglish)
{
    {
        // A zh-tw run puts converted labels under zh-tw and reads module configurations from the
        // zh-tw folder.
        CodeMetaEnv env("zh-tw");
        ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
        EXPECT_EQ(env.Document(1, "property", "spec")["display_name"], (json{{"en-us", ""}, {"zh-cn", ""}, {"zh-tw", "規格型號"}}));
        EXPECT_EQ(env.Document(1, "lookup", "Priority_lookup")["items"][0]["description"],
                  (json{{"en-us", ""}, {"zh-cn", ""}, {"zh-tw", "高優先級"}}));
        EXPECT_TRUE(std::filesystem::exists(env.ModuleCfg("zh-tw") / "MDMMaterial_utf8.xml"));
    }
    {
        CodeMetaEnv env("en-us");
        TranslateStandIn service;
        const std::string key = testsupport::NewTestPassword("tk");
        ScopedEnv keyEnv(upgradecodemeta::kTranslateKeyEnv, key);
        ASSERT_FALSE(upgradecodemeta::UpgradeCodeMeta(env.factory)) << env.ws.Logs();
        // With no answer set, TranslateStandIn replies with the label wrapped as EN( ), which
        // lands under en-us.
        EXPECT_EQ(env.Document(1, "property", "spec")["display_name"],
                  (json{{"en-us", "EN(规格型号)"}, {"zh-cn", ""}, {"zh-tw", ""}}));
        EXPECT_EQ(env.Document(1, "property", "linknote")["display_name"],
                  (json{{"en-us", "EN(关联说明)"}, {"zh-cn", ""}, {"zh-tw", ""}}));
        auto requests = service.Requests();
        ASSERT_FALSE(requests.empty());
        // Each request, from module fields and link properties alike, carries the key.
        for (const auto& r : requests) EXPECT_EQ(r.params.find("key")->second, key);
        EXPECT_EQ(env.ws.Logs().find(key), std::string::npos);

        // A refused translation stops the run before anything is written.
        CodeMetaEnv fresh("en-us");
        const auto before = Sorted(fresh.Rows());
        service.Answer(403, R"({"error":{"message":"denied"}})");
        errorhandler::Error err = upgradecodemeta::UpgradeCodeMeta(fresh.factory);
        ASSERT_TRUE(err);
        EXPECT_EQ(err.Text().find(key), std::string::npos);
        // A refused translation fails before the transaction, so the store is as it was and the
        // key stays out of the error.
        EXPECT_EQ(Sorted(fresh.Rows()), before);
    }
}

TEST(UpgradeCodeMeta, RefusalsBeforeTheTransaction)
{
    // Each case spoils one file of a fresh env: the run must fail, leave the rows as they were,
    // and log a message starting with the failing step.
    struct Case {
        const char* name;
        std::function<void(CodeMetaEnv&)> spoil;
        const char* logged;
    } cases[] = {
        {"no classes file",
         [](CodeMetaEnv& e) { std::filesystem::remove(e.versionFolder / "codemanagement/upgrade_classes.json"); },
         "parseUpgradeClassCfg"},
        {"strategy file not JSON",
         [](CodeMetaEnv& e) { testsupport::WriteFile(e.versionFolder / "codemanagement/upgrade_strategy.json", "{"); },
         "parseUpgradeStrategyCfg"},
        {"module configuration not GB18030",
         [](CodeMetaEnv& e) { testsupport::WriteFile(e.ModuleCfg() / "MDMProduct.xml", "<Application>\x80</Application>"); },
         "convertGB2312ToUTF8"},
        {"field length not a number",
         [](CodeMetaEnv& e) {
             std::string s = testsupport::ReadFile(e.ModuleCfg() / "MDMMaterial.xml");
             // 14 is the length of field_len="64", so exactly that attribute is replaced.
             s.replace(s.find("field_len=\"64\""), 14, "field_len=\"sixty\"");
             testsupport::WriteFile(e.ModuleCfg() / "MDMMaterial.xml", s);
         },
         "Error GetCodeUpgradeCustomProp: SPEC"},
        // A field of the uploaded class leading out of the class folder: the
        // file it reaches exists, and still is not read.
        {"lookup field naming a path",
         [](CodeMetaEnv& e) {
             const auto file = e.versionFolder / "client/client_config/Cfg/zh-cn/GlobalCfg/PlatformCfg/Meta/Class/MDMRequest.xml";
             std::string s = testsupport::ReadFile(file);
             // 16 is the length of field="Priority", the attribute swapped for a path.
             s.replace(s.find("field=\"Priority\""), 16, "field=\"../Class/Priority\"");
             testsupport::WriteFile(file, s);
         },
         "Error GetRequestUpgradeProp: ../Class/Priority"},
        {"lookup class file missing",
         [](CodeMetaEnv& e) {
             // Without the Priority class file the lookup cannot be built, and the failure is
             // logged from GetUpgradeEnumType.
             std::filesystem::remove(e.versionFolder /
                                     "client/client_config/Cfg/zh-cn/GlobalCfg/PlatformCfg/Meta/Class/Priority.xml");
         },
         "GetUpgradeEnumType Priority"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CodeMetaEnv env;
        const auto before = Sorted(env.Rows());
        c.spoil(env);
        errorhandler::Error err = upgradecodemeta::UpgradeCodeMeta(env.factory);
        ASSERT_TRUE(err);
        EXPECT_EQ(Sorted(env.Rows()), before);
        EXPECT_NE(env.ws.Logs().find(std::string("\"msg\":\"") + c.logged), std::string::npos) << env.ws.Logs();
    }
}
