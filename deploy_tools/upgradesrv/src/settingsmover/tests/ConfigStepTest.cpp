// The configuration step "UpgradeConfig" as the panel runs it through the
// strategy runner: the light-file mapping, the property-map rules and the
// match rules of the fixture's uploaded configuration, written to the
// stand-in's configuration service in that order with the server token.
#include "SettingsFixture.h"

#include "kel/http.h"
#include "kel/log.h"
#include "kel/string.h"

#include <set>

namespace {

using settingstest::SettingsFixture;
using testsupport::LogCapture;

const std::string kManagement = "/api/config/management/service_config/service/";

struct Write {
    std::string path;
    std::string expected;  // file of tests/fixtures/settings/expected
};

const std::vector<Write> kWrites = {
    {kManagement + "documentation_management/config_directory/lightweight/config_name/"
                   "file_type_to_lightweight_file_type",
     "light_file_mapping.json"},
    {kManagement + "product_structure_management/config_directory/create_structure_general_rule/config_name/"
                   "property_map_rule",
     "property_map_rule.json"},
    {kManagement + "persistence/config_directory/match_rule/config_name/part", "match_rule_part.json"},
    {kManagement + "persistence/config_directory/match_rule/config_name/product", "match_rule_product.json"},
    // The class name from the mapping file travels as one segment.
    {kManagement + "persistence/config_directory/match_rule/config_name/a%2Fb", "match_rule_file_object.json"},
    {kManagement + "persistence/config_directory/match_rule/config_name/item", "match_rule_item.json"},
};

std::string Header(const platformservices::RecordedRequest& r, const std::string& name)
{
    for (const auto& [key, value] : r.headers)
        if (CStringHelper::StringCompare(key, name, false) == 0) return value;
    return "<none>";
}

class ConfigStepTest : public SettingsFixture {
protected:
    // The PUTs of the run, checked against kWrites (the first `count`).
    void ExpectWrites(size_t count)
    {
        const auto requests = services->StandIn().Requests();
        ASSERT_EQ(requests.size(), count);
        for (size_t i = 0; i < count; ++i) {
            SCOPED_TRACE(kWrites[i].expected);
            const auto& r = requests[i];
            EXPECT_EQ(r.method, "PUT");
            EXPECT_EQ(r.target, kWrites[i].path);
            EXPECT_EQ(Compact(r.body), Expected(kWrites[i].expected));
            // The handler context's authorisation: the server token in the run's language.
            EXPECT_EQ(Header(r, "X-VORN-ServerAuth"), "test-server-token");
            EXPECT_EQ(Header(r, "X-VORN-Lang"), "en-us");
        }
    }

    // Every item of kWrites as the service answers it now.
    std::vector<std::string> StoredItems() const
    {
        std::vector<std::string> items;
        for (const Write& w : kWrites)
            items.push_back(Item("/api/config/" + w.path.substr(std::string("/api/config/management/").size())));
        return items;
    }
};

TEST_F(ConfigStepTest, WritesEachConvertedItemInOrderAndTheSameAgainOnASecondRun)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectWrites(kWrites.size());
    const std::vector<std::string> stored = StoredItems();
    for (size_t i = 0; i < kWrites.size(); ++i) EXPECT_EQ(stored[i], Expected(kWrites[i].expected)) << i;

    // What was passed over is said once each; nothing else is an error.
    const std::multiset<std::string> errors = [&] {
        std::multiset<std::string> texts;
        for (const auto& r : log.WithKey("errormsg")) texts.insert(r.function + ": " + r.text);
        return texts;
    }();
    EXPECT_EQ(errors, (std::multiset<std::string>{
                          "CSettingsMoverHelper::GetClassAllPropertyUpgradeMap: Document config not found.",
                          "CUpgradePropertyMapRuleHelper::CreateNewDefaultItem: not exist class or link:Gadget",
                          "CUpgradePropertyMapRuleHelper::CreateNewDefaultItem: not exist class or link:Document",
                      }));

    services->StandIn().ClearRequests();
    ASSERT_EQ(InvokeStep("UpgradeConfig", &result), 200) << result;
    ExpectWrites(kWrites.size());
    EXPECT_EQ(StoredItems(), stored);
}

TEST_F(ConfigStepTest, ARefusedWriteEndsTheStepAndKeepsWhatWasWrittenBefore)
{
    // The stand-in keeps the property-map item where a folder now stands: it
    // answers 500.
    std::filesystem::create_directories(services->Store() / "config/_product_structure_management/"
                                                            "_create_structure_general_rule/_property_map_rule");
    LogCapture log;
    std::string result;
    EXPECT_EQ(InvokeStep("UpgradeConfig", &result), KELCode::HttpError);
    ExpectWrites(2);
    EXPECT_EQ(services->StandIn().Requests()[1].status, 500);
    EXPECT_TRUE(log.Has("CSettingsMoverHelper::UpdateDbConfig",
                        "CHttpRequest::Put " + kWrites[1].path +
                            R"(.info is {"error":"the configuration item could not be stored"})" +
                            KELHrText(KELCode::HttpError)));
    const std::vector<std::string> stored = StoredItems();
    EXPECT_EQ(stored[0], Expected(kWrites[0].expected));
    for (size_t i = 2; i < kWrites.size(); ++i) EXPECT_EQ(stored[i], "") << i;
}

}  // namespace
