// The three conversions of the configuration step on variations of the
// fixture's uploaded configuration: what each writes, and how bad input ends
// the step with what was written before it kept.
#include "SettingsFixture.h"

#include "UpgradeDataMgr2024.h"

#include "kel/log.h"

#include <functional>

namespace {

using settingstest::SettingsFixture;
using testsupport::LogCapture;

// The configuration path the light-file mapping conversion writes to; Run keeps only the recorded
// requests whose target equals the path it is given, so writes to other items do not show in a
// case's bodies.
const std::string kLightPath = "/api/config/management/service_config/service/documentation_management/"
                               "config_directory/lightweight/config_name/file_type_to_lightweight_file_type";
const std::string kRulePath = "/api/config/management/service_config/service/product_structure_management/"
                              "config_directory/create_structure_general_rule/config_name/property_map_rule";
// Ends with a slash so that a class name can be appended, as with kMatchPath + "product";
// MatchRuleWrites counts every request whose target starts with this prefix.
const std::string kMatchPath = "/api/config/management/service_config/service/persistence/config_directory/"
                               "match_rule/config_name/";
// Expected step results: kNotExist is used in the cases where a required member or array is
// absent, and kWrongKind where a member is present but of another JSON kind.
const int32_t kNotExist = static_cast<int32_t>(0xA4C0003E);
const int32_t kWrongKind = static_cast<int32_t>(0xA4C00004);

// Fixture for table-driven runs of the "UpgradeConfig" step: each Case changes the uploaded
// configuration, runs the step and compares the bodies written to one path, in order.
class ConfigRulesTest : public SettingsFixture {
protected:
    // The first three fields are set for every case; an empty `logged` means the log is not
    // checked at all, not that nothing was logged.
    struct Case {
        const char* label;
        std::function<void()> prepare;
        int32_t code;                     // 200: the step succeeds
        std::vector<std::string> bodies;  // what the step PUT at the path of the test, compact
        std::string logged;               // an "errormsg" text the run wrote, or none
    };

    // Runs each case on a fresh copy of the fixture's version folder.
    void Run(const std::vector<Case>& cases, const std::string& path)
    {
        // The pristine copy is taken once, before any case, so that every case starts from the
        // fixture's configuration and not from what an earlier prepare left behind.
        const std::filesystem::path pristine = ws / "pristine";
        testsupport::CopyTree(Version(), pristine);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.label);
            // The folder is removed before the copy so that files an earlier case added, such as
            // more.json, are gone.
            std::filesystem::remove_all(Version());
            testsupport::CopyTree(pristine, Version());
            c.prepare();
            // Cleared after prepare and before the step, so that `bodies` holds only the writes of
            // this run.
            services->StandIn().ClearRequests();
            LogCapture log;
            std::string result;
            EXPECT_EQ(InvokeStep("UpgradeConfig", &result), c.code) << result;
            std::vector<std::string> bodies;
            // Request order is kept, so the EXPECT_EQ below also checks the order of the writes,
            // not just which writes happened.
            for (const auto& r : services->StandIn().Requests())
                if (r.target == path) bodies.push_back(r.body);
            EXPECT_EQ(bodies, c.bodies);
            if (!c.logged.empty()) {
                bool found = false;
                // `found` stays true once any "errormsg" record matches the expected text exactly;
                // other error records do not fail the case.
                for (const auto& r : log.WithKey("errormsg")) found = found || r.text == c.logged;
                EXPECT_TRUE(found) << c.logged;
            }
        }
    }

    // Counts requests of any method, to any class, below kMatchPath; rfind with position 0 is a
    // prefix test.
    size_t MatchRuleWrites() const
    {
        size_t n = 0;
        for (const auto& r : services->StandIn().Requests()) n += r.target.rfind(kMatchPath, 0) == 0;
        return n;
    }
};

// Builds an uploaded mapping file from comma-joined mapping objects; LightFile("") gives a file
// with an empty array.
std::string LightFile(const std::string& mappings) { return R"({"LightFileMapping": [)" + mappings + "]}"; }
std::string LightBody(const std::string& items)
{
    // The compact form in which the step's PUT body is compared; LightBody("") is the body written
    // for a file with no mappings.
    return R"({"content":{"lightweight_file_mapping":[)" + items + "]}}";
}
// One converted mapping; LightItem("step", -3, "glb") gives
// {"file_type":"step","file_type_number":-3,"lightweight_file_type":["glb"],"redline_markup_lightweight_file_type":""}.
std::string LightItem(const std::string& type, int number, const std::string& light)
{
    return R"({"file_type":")" + type + R"(","file_type_number":)" + std::to_string(number) +
           R"(,"lightweight_file_type":[")" + light + R"("],"redline_markup_lightweight_file_type":""})";
}

TEST_F(ConfigRulesTest, EachLightFileMappingFileIsOneWriteOfItsOwnMappings)
{
    const auto file = [this](const std::string& name) { return LightFiles() / name; };
    // The expected body of the fixture's own LightFileMapping.json: two mappings, dwg 7 to pdf and
    // prt 12 to jt.
    const std::string first = LightBody(LightItem("dwg", 7, "pdf") + "," + LightItem("prt", 12, "jt"));
    // The folder now holds LightFileMapping.json, more.json and none.json, and three writes follow
    // in that name order; the FileType " -3", with its leading space, still converts to -3.
    Run({{"two files, in name order",
          [&] {
              testsupport::WriteFile(file("more.json"),
                                     LightFile(R"({"FileType": " -3", "FileExt": "step", "LightFileExt": "glb"})"));
              // An empty mapping array is still written, as an empty list.
              testsupport::WriteFile(file("none.json"), LightFile(""));
          },
          200,
          {first, LightBody(LightItem("step", -3, "glb")), LightBody("")},
          ""},
         {"an empty folder writes nothing",
          [&] { std::filesystem::remove(file("LightFileMapping.json")); },
          200,
          {},
          ""},
         {"a file type of letters ends the step; the file before stays written",
          [&] {
              // LightFileMapping.json sorts before more.json and has already been written, so
              // `first` stays written when "dwg" fails to parse.
              testsupport::WriteFile(file("more.json"), LightFile(R"({"FileType": "dwg", "FileExt": "x"})"));
          },
          KELCode::GeneralFailure,
          {first},
          "FileType [dwg] of " + file("more.json").string() + " is not a 32-bit number: stoi"},
         {"a file type outside 32 bits ends the step",
          [&] {
              // 4294967296 is 2^32, one above the largest 32-bit unsigned value. The failing file
              // is the only one, so nothing is written.
              testsupport::WriteFile(file("LightFileMapping.json"),
                                     LightFile(R"({"FileType": "4294967296", "FileExt": "x"})"));
          },
          KELCode::GeneralFailure,
          {},
          ""},
         {"a file without its array",
          [&] { testsupport::WriteFile(file("more.json"), R"({"Mappings": []})"); },
          kNotExist,
          {first},
          ""},
         {"a folder that cannot be listed ends the step before any write",
          [&] { std::filesystem::remove_all(LightFiles()); },
          KELCode::FileError,
          {},
          "CFileHelper::GetFilesOfDir path:" + LightFiles().string() + KELHrText(KELCode::FileError)}},
        kLightPath);
}

TEST_F(ConfigRulesTest, EveryPropertyMapRuleFileWritesTheWholeItem)
{
    const std::filesystem::path rules = PropertyMapRules() / "PropertyMapRule.json";
    // The expected body of the fixture's own PropertyMapRule.json.
    const std::string fixture = Expected("property_map_rule.json");
    // A minimal rule file. Its converted body shows "PartDocLink" becoming "part_doc" under class
    // G, the join char becoming prop_name_connector with an empty prop_val_connector, and the
    // group name "Default" not appearing.
    const std::string small = R"({"PropNameJoinChar": "-", "Default": {"G": {"PartDocLink": []}}})";
    const std::string smallBody =
        R"({"content":{"G":{"part_doc":{"properties":[]}},"prop_name_connector":"-","prop_val_connector":""}})";
    Run({{"a file whose name holds the text after a prefix or before a suffix is read too",
          [&] {
              // The fixture's rules now sit in CADPropertyMapRule.json, whose name has a prefix,
              // and are still written first, as `fixture`.
              std::filesystem::rename(rules, PropertyMapRules() / "CADPropertyMapRule.json");
              testsupport::WriteFile(PropertyMapRules() / "PropertyMapRule.json.old", small);
              // Only two bodies are expected for three files; with the case label, this shows that
              // Rules.json is the one not read.
              testsupport::WriteFile(PropertyMapRules() / "Rules.json", small);
          },
          200,
          {fixture, smallBody},
          ""},
         {"no rule file writes nothing",
          [&] { std::filesystem::rename(rules, PropertyMapRules() / "Rules.json"); },
          200,
          {},
          ""},
         {"a class whose rule items are no array",
          [&] { testsupport::WriteFile(rules, R"({"Default": {"G": {"Part": {"MetaName": "Code"}}}})"); },
          kWrongKind,
          {},
          ""},
         {"a lookup map entry that is no object",
          [&] {
              // Changes a class mapping file, not the rule file: the lookup_map holds 1 where an
              // object is expected.
              testsupport::WriteFile(Version() / "part/part.json",
                                     R"({"to_class": "part", "properties": [{"from_property": "Status",
                                         "to_property": "state", "conversion_method": "lookup", "lookup_map": [1]}]})");
          },
          kWrongKind,
          {},
          ""},
         {"a rule file without groups",
          [&] { testsupport::WriteFile(rules, R"({"PropNameJoinChar": "_"})"); },
          kNotExist,
          {},
          ""}},
        kRulePath);
    // The rule step ran before the match rules: none of them is written when it fails.
    EXPECT_EQ(MatchRuleWrites(), 0u);
}

TEST_F(ConfigRulesTest, AMatchRuleSplitByAPropertyTheClassLacksEndsTheStep)
{
    const std::filesystem::path rules = MatchRules() / "PartMatchRule.json";
    Run({{"a split property the 2024 class does not have",
          [&] {
              // The 2024 class item maps only Status to state, and the expected log names the
              // property as "status".
              testsupport::WriteFile(Version() / "basedata/class/item.json",
                                     R"({"to_class": "item", "properties": [{"from_property": "Status",
                                         "to_property": "state", "conversion_method": "lookup", "lookup_map": []}]})");
              // ZMatchRule.json sorts after the fixture's match-rule files; the product item is
              // expected to be written before this file ends the step.
              testsupport::WriteFile(
                  MatchRules() / "ZMatchRule.json",
                  R"({"Item": {"Links": {"PartDocLink": {"Fields": [], "ConditionMatch": {"MetaName": "Status"}}}}})");
          },
          static_cast<int32_t>(0xA4C00055),
          {Expected("match_rule_product.json")},
          "source properyt not exist.class:Item property:status" + KELHrText(0xA4C00055)},
         {"a split by lookup without its conditions",
          [&] {
              // A ConditionMatch by MetaName without the conditions of a lookup; nothing is
              // written to product.
              testsupport::WriteFile(rules, R"({"Part": {"NormalMatch": {"ConditionMatch": {"MetaName": "Status"}}}})");
          },
          kNotExist,
          {},
          ""},
         // A later link rule with the same new link name replaces the earlier
         // one; a rule without fields identifies by none.
         {"two links of one new link",
          [&] {
              // bom.json maps the link BOM to part_doc, the same new name as PartDocLink, so two
              // link rules meet under one name.
              testsupport::WriteFile(Version() / "data/link/bom.json", R"({"to_link": "part_doc", "properties": []})");
              // Because BOM comes later and has no Fields, the ["Code"] of PartDocLink does not
              // appear in the expected range_match.
              testsupport::WriteFile(rules, R"({"Product": {"Links": {"PartDocLink": {"Fields": ["Code"]}, "BOM": {}}}})");
          },
          200,
          {R"({"content":{"empty_key_match_flag":true,"global_flag":false,"global_match":null,)"
           R"("range_match":{"part_doc":{"fields":[]}}}})"},
          ""}},
        kMatchPath + "product");
}

}  // namespace
