// The code-data step's requests, code fields and part synchronisation through
// the strategy runner on the fixture of tests/fixtures/codedata, the
// configuration item held by the services stand-in.
#include "CodeDataFixture.h"

#include "testsupport/LoopbackHttpServer.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"

#include <nlohmann/json.hpp>

#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpgradeItemCodeAndPartSync";
const char* const kRulePath =
    "/api/config/service_config/service/code_management/config_directory/item_code_match/config_name/rule";
const char* const kRuleUpdatePath =
    "/api/config/management/service_config/service/code_management/config_directory/item_code_match/config_name/rule";

class CodeRequestStepTest : public numberingmovertest::CodeDataFixture {
protected:
    // Where the stand-in keeps the item.
    std::filesystem::path StoredItem() const
    {
        return services->Store() / "config/_code_management/_item_code_match/_rule";
    }
    void StoreItem(const std::string& text) const { testsupport::WriteFile(StoredItem(), text); }
    std::string ConfigFile(const std::string& name) const
    {
        return testsupport::ReadFile(Fixture() / "config" / name);
    }

    std::vector<std::string> ConfigRequests() const
    {
        std::vector<std::string> config;
        for (const std::string& r : Requests())
            if (r.find("/api/config/") != std::string::npos) config.push_back(r);
        return config;
    }

    std::map<std::string, Rows> Written()
    {
        std::map<std::string, Rows> all;
        for (const char* table : {"t_code_request", "t_code_request_item", "t_code_change_request",
                                  "t_code_change_request_item", "t_code_request_to_item",
                                  "t_code_change_request_to_item", "u_mdmrequest", "u_mdmrequestitem",
                                  "u_mdmchangerequest", "u_mdmchangerequestitem", "t_code_material", "t_code_rule",
                                  "t_code_rule_segment"})
            all[table] = Exists(table) ? Query(std::string("SELECT * FROM ") + table + " ORDER BY 1, 2") : Rows{};
        return all;
    }

    // What the second transaction writes is there, or none of it.
    void ExpectDataWritten(bool written)
    {
        for (const char* table : {"t_code_request", "t_code_request_item", "t_code_material", "t_code_rule"})
            EXPECT_EQ(Query(std::string("SELECT count(*) > 0 FROM ") + table), (Rows{{written ? "1" : "0"}})) << table;
        EXPECT_EQ(Exists("u_mdmrequest"), written);
    }
};

// A configuration service on loopback that answers the item's GET with the
// text given and refuses every PUT.
void RefusingConfigService(httplib::Server& server, const std::string& item)
{
    server.Get(R"([\s\S]*)", [item](const httplib::Request&, httplib::Response& res) {
        res.set_content(item, "application/json");
    });
    server.Put(R"([\s\S]*)", [](const httplib::Request&, httplib::Response& res) {
        res.status = 500;
        res.set_content(R"({"error":"read-only"})", "application/json");
    });
}

TEST_F(CodeRequestStepTest, RequestsCodeFieldsLinksAndThePartRuleAreMovedAndASecondRunChangesNothing)
{
    StoreItem(ConfigFile("item_code_match_rule.json"));
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;

    // New ids, the fixed name, the custom column "reqreason" read from the
    // property's own column, creators and modifiers by person name.
    EXPECT_EQ(Query("SELECT object_id, internal_name, name, title, reqreason, creator, creator_object_id, "
                    "lastmodifier, lastmodifier_object_id FROM t_code_request ORDER BY 1"),
              (Rows{{"5000", "code_request", "code request", "need bolts", "line stop", "alice", "11", "bob", "5000000000"},
                    {"5001", "code_request", "code request", "need nuts", std::nullopt, "carol", "13", "", std::nullopt}}));
    EXPECT_EQ(Query("SELECT source_object_id, source_class_id, internal_name, object_id FROM u_mdmrequest ORDER BY 1"),
              (Rows{{"101", "500", "code_request", "5000"}, {"102", "500", "code_request", "5001"}}));
    // Item ids above 32 bits; code values under the new names; an empty
    // modifier becomes a blank.
    EXPECT_EQ(Query("SELECT object_id, title, creator_object_id, lastmodifier, lastmodifier_object_id, code_content "
                    "FROM t_code_request_item ORDER BY 1"),
              (Rows{{"3000000000", "item 1", "11", " ", std::nullopt, R"({"code":"M-0001","quantity":"12"})"},
                    {"3000000001", "item 2", "5000000000", "alice", "11", R"({"name":"nut","spec":"M6"})"}}));
    EXPECT_EQ(Query("SELECT object_id, title, change_reason, creator_object_id FROM t_code_change_request"),
              (Rows{{"7000", "change bolts", "wrong size", "5000000000"}}));
    EXPECT_EQ(Query("SELECT object_id, lastmodifier, code_content, code_change_detail FROM t_code_change_request_item"),
              (Rows{{"8000", " ", R"({"code":"M-0001"})", R"({"spec":"M10","made":"2024-05-06"})"}}));
    // The link whose request is gone is not copied; ids come from the sequence.
    EXPECT_EQ(Query("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, "
                    "name, description, creator, creation_datetime, lastmodifier, lastmodify_datetime FROM "
                    "t_code_request_to_item ORDER BY 4"),
              (Rows{{"code_request_to_item", "5000", "code_request", "3000000000", "code_request_item", "l1", "first",
                     "alice", "2023-03-01 08:00:00", "bob", "2023-03-02 09:00:00"},
                    {"code_request_to_item", "5001", "code_request", "3000000001", "code_request_item", "l2",
                     std::nullopt, "carol", std::nullopt, "carol", std::nullopt}}));
    EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM t_code_request_to_item"), (Rows{{"9000", "9001"}}));
    EXPECT_EQ(Query("SELECT object_id, rolea_object_id, roleb_object_id, name FROM t_code_change_request_to_item"),
              (Rows{{"9500", "7000", "8000", "c1"}}));

    // Each request item carries the rule of class 0 with all its segments,
    // in db_id order, each once.
    for (const auto& row : Query("SELECT code_rule_content FROM t_code_request_item")) {
        const auto rule = nlohmann::json::parse(*row[0]);
        EXPECT_EQ(rule["internal_name"], "code_rule");
        EXPECT_EQ(rule["object_id"], 102);
        std::vector<int64_t> ids;
        for (const auto& segment : rule["code_rule_segments"]) ids.push_back(segment["object_id"]);
        EXPECT_EQ(ids, (std::vector<int64_t>{213, 214, 215, 216}));
        EXPECT_EQ(rule["code_rule_segments"][2],
                  nlohmann::json::parse(R"({"internal_name": "code_rule_segment", "object_id": 215,
                      "code_rule_segment_type": "fixed_code",
                      "code_rule_segment_content": {"prefix": "", "suffix": "", "value": "Z"}, "name": "common child"})"));
    }

    // The item read, merged and written back whole.
    EXPECT_EQ(ConfigRequests(), (std::vector<std::string>{std::string("GET ") + kRulePath,
                                                          std::string("PUT ") + kRuleUpdatePath}));
    EXPECT_EQ(nlohmann::ordered_json::parse(testsupport::ReadFile(StoredItem())),
              nlohmann::ordered_json::parse(ConfigFile("item_code_match_rule.expected.json")));

    const auto before = Written();
    const std::string item = testsupport::ReadFile(StoredItem());
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Written(), before);
    EXPECT_EQ(testsupport::ReadFile(StoredItem()), item);
}

// Without the configuration item nothing is written to the service, and the
// step succeeds; so it does when no row of code2_unique gives a rule.
TEST_F(CodeRequestStepTest, WithoutTheItemOrAnyRuleNothingIsWrittenToTheService)
{
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(ConfigRequests(), (std::vector<std::string>{std::string("GET ") + kRulePath}));
    ExpectDataWritten(true);
    EXPECT_FALSE(std::filesystem::exists(StoredItem()));

    services->StandIn().ClearRequests();
    db.Legacy().Exec("UPDATE code2_unique SET db_part_type = 'unknown'");
    StoreItem(ConfigFile("item_code_match_rule.json"));
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(ConfigRequests(), std::vector<std::string>{});

    // Without the part map not even the 2024 tables are read.
    std::filesystem::remove(Version() / "data/class/part.json");
    db.Legacy().Exec("DROP TABLE code2_pdm_sync; DROP TABLE code2_unique");
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(ConfigRequests(), std::vector<std::string>{});
}

// An item without code values ends the step with the JSON reader's code;
// nothing of the data transaction stays.
TEST_F(CodeRequestStepTest, AnItemWithoutCodeValuesEndsTheStep)
{
    db.Legacy().Exec("UPDATE t_MDMRequestItem SET code_content = NULL WHERE obj_id = 202");
    EXPECT_EQ(Invoke(), KELCode::JsonMemberNotExist);
    ExpectDataWritten(false);
}

// A configuration item that cannot be read or written, or no configuration
// service: the step fails with the code, after its record, and nothing of the
// data transaction stays.
TEST_F(CodeRequestStepTest, AConfigurationServiceThatFailsEndsTheStepWithNothingOfTheData)
{
    const std::string item = ConfigFile("item_code_match_rule.json");
    testsupport::LoopbackHttpServer refusing([&](httplib::Server& s) { RefusingConfigService(s, item); });
    struct Case {
        const char* what;
        std::function<void()> arrange;
        int32_t code;
        std::string record;
    };
    auto config = [](const std::string& address) {
        ASSERT_TRUE(CGlobalContext::Instance().SyncSD("/vorn/plm/services/config/127.0.0.1", address).Succeeded());
    };
    const std::vector<Case> cases = {
        {"an item that is not JSON", [&] { StoreItem("not json"); }, KELCode::JsonFormatError,
         std::string("Query ") + kRulePath + " failed<hr=0xA4C00210>"},
        {"nothing at the address", [&] { config("http://127.0.0.1:1"); }, KELCode::HttpError,
         std::string("Query ") + kRulePath + " failed<hr=0xA4C00220>"},
        {"the write refused", [&] { config(refusing.Base()); }, KELCode::HttpError,
         std::string("Update ") + kRuleUpdatePath + " failed<hr=0xA4C00220>"},
        {"no configuration service",
         [&] {
             CGlobalContext::Instance().GetSDInterface()->Clear();
             ASSERT_TRUE(CGlobalContext::Instance()
                             .SyncSD("/vorn/plm/services/meta/127.0.0.1", services->Address())
                             .Succeeded());
         },
         KELCode::ServiceNotFound, "KELCONTEXT->GetSDInterface()->Discover(config)<hr=0xA4C00205>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.arrange();
        LogCapture log;
        EXPECT_EQ(Invoke(), c.code);
        EXPECT_TRUE(log.Has(kFunction, c.record));
        ExpectDataWritten(false);
        services->SyncDiscovery();
    }
}

}  // namespace
