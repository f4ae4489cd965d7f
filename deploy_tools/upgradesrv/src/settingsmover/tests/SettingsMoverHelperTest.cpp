// The configuration writer's readers and indexes on the fixture's version
// folder and 2024 metadata, and its write to the stand-in's configuration
// service.
#include "SettingsFixture.h"

#include "SettingsMoverHelper.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/log.h"

namespace {

using settingstest::SettingsFixture;
using testsupport::LogCapture;
using PropertyList = CSettingsMoverHelper::PropertyList;

// Each test gets its own handler context and migration state, initialised on top of the fixture's
// installation.
class SettingsMoverHelperTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // This runs after the base SetUp, so the installation, the platform context and the
        // services exist before the contexts are initialised.
        InitializeContexts(handler, state);
    }
    void TearDown() override
    {
        // The migration state is uninitialised before the base TearDown resets the services, which
        // reverses the setup order.
        state.Uninitialize();
        SettingsFixture::TearDown();
    }

    // The to_property of each item, in list order, so both order and duplicates are compared.
    static std::vector<std::string> Targets(const PropertyList& items)
    {
        std::vector<std::string> targets;
        for (const auto& item : items) targets.push_back(item->GetStringValue("to_property"));
        return targets;
    }
    // Wraps a JSON array text under "items" and reads it back as a list, so the tests can build
    // property lists from literals.
    static PropertyList Items(const std::string& json)
    {
        CJsonObject holder;
        holder.CreateArrayFrom(json, "items");
        return GetJsonObjectList(holder, "items");
    }

    CHandlerContext handler;
    CMigrationState state;
};

// Every case starts with target "kept" and a list holding one "before" item. A case that finds no
// file must therefore leave both unchanged and log exactly one "config not found." record. "Part"
// and "pArT" give the same result, so the lookup does not depend on the letter case of the name.
TEST_F(SettingsMoverHelperTest, MappingFilesComeFromTheFirstSubfolderThatHoldsThem)
{
    struct Case {
        const char* name;
        bool link;
        std::string target;  // "kept": the outputs stay as they were
        std::vector<std::string> items;
        std::string logged;  // the "config not found." record, or none
    };
    const std::vector<Case> cases = {
        // "part/part.json", not "data/class/part.json"; then Item's items and
        // the base behaviour's (the new "part" manages), each target once.
        {"Part", false, "part",
         {"quantity", "lifecycle_state", "unit", "level", "quantity_again", "origin", "number", "name", "creator",
          "lastmodifier"},
         ""},
        {"pArT", false, "part",
         {"quantity", "lifecycle_state", "unit", "level", "quantity_again", "origin", "number", "name", "creator",
          "lastmodifier"},
         ""},
        // "config" is listed before "data"; the parent Part's file is found in
        // "data/class" as the data migrators look for it.
        {"Product", false, "product", {"code", "series", "weight", "Number", "second_code", "quantity"}, ""},
        {"FileObject", false, "a/b", {"file_name"}, ""},
        {"Document", false, "kept", {"before"}, "Document config not found."},
        {"PartDocLink", true, "part_doc", {}, ""},
        {"BOM", true, "kept", {"before"}, "BOM config not found."},
        // A name that cannot be a file name finds no file.
        {"../part", false, "kept", {"before"}, "../part config not found."},
    };
    // A new helper and log capture per case keep one case's state and records out of the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LogCapture log;
        CSettingsMoverHelper helper(handler, state);
        std::string target = "kept";
        PropertyList items = Items(R"([{"to_property": "before"}])");
        if (c.link)
            helper.GetLinkAllPropertyUpgradeMap(c.name, target, items);
        else
            helper.GetClassAllPropertyUpgradeMap(c.name, target, items);
        EXPECT_EQ(target, c.target);
        EXPECT_EQ(Targets(items), c.items);
        std::vector<std::string> errors;
        for (const auto& r : log.WithKey("errormsg")) errors.push_back(r.text);
        // Only records under the "errormsg" key are compared. A case with an empty logged text
        // expects none.
        EXPECT_EQ(errors, c.logged.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.logged});
    }
}

// A "properties" member that is an object, not an array, makes the call fail with that code and
// text, and target keeps its value.
TEST_F(SettingsMoverHelperTest, AMappingFileWithoutPropertiesFailsAndChangesNothing)
{
    // "config" is searched before "data", so this file is the one found for Product.
    testsupport::WriteFile(Version() / "config/class/product.json", R"({"to_class": "product", "properties": {}})");
    CSettingsMoverHelper helper(handler, state);
    std::string target = "kept";
    PropertyList items;
    std::string text;
    EXPECT_EQ(testsupport::CodeOf([&] { helper.GetClassAllPropertyUpgradeMap("Product", target, items); }, &text),
              static_cast<int32_t>(0xA4C00004));
    EXPECT_EQ(text, "json member [properties] is not Array!");
    EXPECT_EQ(target, "kept");
}

// Keys are lower-cased, so "Code" and "CODE" both give "code", and the first one ("first") stays.
// An empty or missing from_property adds nothing. "Name" does not replace the "name" entry already
// in the index.
TEST_F(SettingsMoverHelperTest, IndexesKeepTheFirstEntryOfAKeyAndWhatTheyHeldBefore)
{
    CSettingsMoverHelper helper(handler, state);
    CSettingsMoverHelper::PropertyIndex index;
    const auto earlier = Items(R"([{"from_property": "x", "to_property": "earlier"}])");
    index["name"] = earlier[0];
    helper.GetPropertyUpgradeMapInfoDict(Items(R"([{"from_property": "Code", "to_property": "first"},
                                                   {"from_property": "CODE", "to_property": "second"},
                                                   {"from_property": "", "to_property": "none"},
                                                   {"to_property": "absent"},
                                                   {"from_property": "Name", "to_property": "later"}])"),
                                         index);
    std::map<std::string, std::string> targets;
    for (const auto& [key, item] : index) targets[key] = item->GetStringValue("to_property");
    EXPECT_EQ(targets, (std::map<std::string, std::string>{{"code", "first"}, {"name", "earlier"}}));

    // Finish: 5 and 3 share "plated", 7 has no description, 9 is "coloured".
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(state);
    // The seeded "coloured" entry keeps 1, even though the lookup's "coloured" is 9. The expected
    // map shows "plated" at 3, and the value 7, which has no description, indexed under the empty
    // text.
    CSettingsMoverHelper::LookupDescriptionIndex descriptions{{"coloured", 1}};
    helper.GetLookupDescToIndexDict(meta->GetLookup("Finish"), descriptions);
    EXPECT_EQ(descriptions, (CSettingsMoverHelper::LookupDescriptionIndex{{"plated", 3}, {"", 7}, {"coloured", 1}}));
}

// Service, directory and name are each percent-encoded as one segment: "/" becomes %2F, "?"
// becomes %3F and ".." becomes %2E%2E, so no part can add a segment or climb the path.
TEST_F(SettingsMoverHelperTest, EachNameOfAnItemIsOnePathSegment)
{
    CSettingsMoverHelper helper(handler, state);
    auto value = std::make_shared<CJsonObject>();
    AllocateObjectValueUniquePtr(*value, "content")->SetStringValue("k", "v");
    helper.UpdateDbConfig("a/b", "c?d", "..", value);
    EXPECT_EQ(Requests("PUT"),
              (std::vector<std::string>{"/api/config/management/service_config/service/a%2Fb/config_directory/c%3Fd/"
                                        "config_name/%2E%2E " + value->ToJson()}));
    // The item is read back through the non-management path with the same encoded segments, which
    // shows the written body is what the service stores.
    EXPECT_EQ(Item("/api/config/service_config/service/a%2Fb/config_directory/c%3Fd/config_name/%2E%2E"),
              value->ToJson());
}

}  // namespace
