// The workflow-template classification routes over HTTP: the choices read from
// the released lookups and the released configuration item of the
// configuration database, the old templates as the strategy step lists them,
// and the classification file the save writes.
#include "StepEnvironment.h"

#include "pkg/config/ConfigItem.h"
#include "pkg/meta/Statements.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <algorithm>

using nlohmann::json;
using paneltest::FixtureStrategy;

namespace {

// Builds a lookup document whose item names become the reply's internal names. Each item gets
// en-us and zh-cn display names, formed as the name plus "-en" or "-zh", which the expected reply
// in the first test checks.
json Lookup(const std::string& name, const std::vector<std::string>& items)
{
    json doc = {{"meta_type", "lookup"}, {"internal_name", name}, {"display_name", {{"zh-cn", name + "-zh"}}}};
    doc["items"] = json::array();
    for (const auto& item : items)
        doc["items"].push_back({{"internal_name", item}, {"display_name", {{"en-us", item + "-en"}, {"zh-cn", item + "-zh"}}}});
    return doc;
}

class Classification : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Each test starts on a database loaded with the fixture schema, so rows from other tests
        // never appear.
        env.db.Target().Exec(testsupport::ReadFile(paneltest::FixturePath("config_store/schema.sql")));
        // The save writes into this folder, and one test removes it to make the write fail.
        std::filesystem::create_directories(ClassificationFile().parent_path());
    }

    void Release(const json& lookup, int ownerType = 0, const std::string& state = "release")
    {
        // Columns go by position: state, owner type, then the fixed fields, the meta type
        // 'lookup', the lookup name and its dumped content.
        env.db.Target().Exec("INSERT INTO meta_element VALUES ('" + state + "', " + std::to_string(ownerType) +
                             ", 'test', now(), '', now(), 'lookup', '" + lookup["internal_name"].get<std::string>() +
                             "', '" + lookup.dump() + "')");
    }
    void ReleaseConfig(const std::string& content, int ownerType = 0)
    {
        // State 1 marks the item released, and the catalog path is the one the classification
        // route reads, as the failure test's error text shows once no row has state 1.
        env.db.Target().Exec(
            "INSERT INTO config_item (owner_type, top_level_catalog, second_level_catalog, third_level_catalog, "
            "config_directory, config_name, content, state, lastmodify_datetime) VALUES (" +
            std::to_string(ownerType) + ", 'plm', 'service_config', 'workflow_meta', 'template', "
                                        "'classification_to_use_type', '" +
            content + "', 1, now())");
    }
    // The entries sorted by classification, as "classification: use type, ...".
    std::vector<std::string> Entries(const std::string& body)
    {
        std::vector<std::string> out;
        for (const auto& entry : json::parse(body)) {
            std::string line = entry["internal_name"].get<std::string>() + ":";
            for (const auto& useType : entry["use_types"]) line += " " + useType["internal_name"].get<std::string>();
            out.push_back(line);
        }
        // Sorting makes the check independent of the order of the reply's entries.
        std::sort(out.begin(), out.end());
        return out;
    }
    std::filesystem::path ClassificationFile()
    {
        return env.VersionFolder() / "client/workflow_template/wftemplate_classification.json";
    }

    paneltest::StepEnvironment env;
};

}  // namespace

TEST_F(Classification, EachClassificationOfTheContentComesWithTheItemsOfItsReleasedUseTypeLookup)
{
    // "unmapped" is named by no configuration content, so it yields no entry even though it is in
    // the lookup.
    Release(Lookup("workflow_meta_template_classification_lookup", {"change", "release", "archive", "unmapped"}));
    Release(Lookup("change_use_types", {"ecn", "ecr"}));
    // The lower owner type of a use-type lookup counts.
    Release(Lookup("release_use_types", {"site_only"}), 1);
    // So "release" gets product and document from owner type 0, not site_only from owner type 1.
    Release(Lookup("release_use_types", {"product", "document"}), 0);
    // A classification whose use-type lookup is unreleased is dropped, so "archive" is missing
    // from the reply.
    Release(Lookup("archive_use_types", {"old"}), 0, "design");  // not released: left out
    // Of two released items the one of the higher owner type applies.
    ReleaseConfig(R"({"change": "nobody"})", 0);
    // This owner-type-1 item wins, so "change" maps to change_use_types rather than "nobody".
    ReleaseConfig(R"({"change": "change_use_types", "release": "release_use_types", "archive": "archive_use_types"})", 1);
    // Emptying both types first lets the checks at the end show that the request itself set them.
    config::CurrentDatabaseType.clear();
    meta::CurrentDatabaseType.clear();

    auto r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body << env.ws.Logs();
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    EXPECT_EQ(Entries(r->body), (std::vector<std::string>{"change: ecn ecr", "release: product document"}));
    json entries = json::parse(r->body);
    // The entry is picked by name so the test does not rely on the order of the reply.
    const json& change = entries[0]["internal_name"] == "change" ? entries[0] : entries[1];
    // Dumping both sides compares member for member: the classification's display names come from
    // its lookup item, and its use types keep the item order of their lookup.
    EXPECT_EQ(change.dump(), json::parse(R"({"internal_name": "change", "display_name": {"en-us": "change-en",
        "zh-cn": "change-zh"}, "use_types": [{"internal_name": "ecn", "display_name": {"en-us": "ecn-en",
        "zh-cn": "ecn-zh"}}, {"internal_name": "ecr", "display_name": {"en-us": "ecr-en", "zh-cn": "ecr-zh"}}]})")
                                .dump());
    // The request chose the statements of the configuration database's type.
    EXPECT_EQ(config::CurrentDatabaseType, "POSTGRESQL");
    EXPECT_EQ(meta::CurrentDatabaseType, "POSTGRESQL");
}

TEST_F(Classification, SharedUseTypesAndContentsThatNameNothing)
{
    Release(Lookup("workflow_meta_template_classification_lookup", {"c1", "c2"}));
    Release(Lookup("u1", {"e1"}));
    struct Case {
        const char* name;
        const char* content;
        std::vector<std::string> entries;  // empty: the reply is null
    };
    const std::vector<Case> cases = {
        // The later classification of the lookup holds the shared use type.
        {"two classifications, one use type", R"({"c1": "u1", "c2": "u1"})", {"c2: e1"}},
        {"no classification of the lookup", R"({"other": "u1"})", {}},
        {"an empty content", "{}", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing the table keeps exactly one configuration item per case.
        env.db.Target().Exec("DELETE FROM config_item");
        ReleaseConfig(c.content);
        auto r = env.Post("func/query_workflow_template_classification");
        ASSERT_TRUE(r);
        ASSERT_EQ(r->status, 200) << r->body;
        if (c.entries.empty()) {
            // With no entry the body is the JSON literal null, not an empty array.
            EXPECT_EQ(r->body, "null");
        } else {
            EXPECT_EQ(Entries(r->body), c.entries);
        }
    }
}

TEST_F(Classification, FailuresAnswerTheErrorRecordOrTheErrorObject)
{
    // No classification lookup: the not-found record, with the status of its level.
    ReleaseConfig(R"({"c1": "u1"})");
    auto r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    json record = json::parse(r->body);
    EXPECT_EQ(record["code"], "0xA4082002");
    EXPECT_EQ(record["level"], 1);

    // Use types named, none released: the not-found record as well.
    Release(Lookup("workflow_meta_template_classification_lookup", {"c1"}));
    // Now the classification lookup exists, but u1 was never released, which still answers the
    // not-found record.
    r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json::parse(r->body)["code"], "0xA4082002");

    // A content value that is no text: the record of a plain error.
    env.db.Target().Exec("DELETE FROM config_item");
    ReleaseConfig(R"({"c1": ["u1"]})");
    r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(json::parse(r->body)["code"], "0xA4C00000");

    // No released configuration item: the error object naming the path.
    env.db.Target().Exec("UPDATE config_item SET state = 0");
    r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(env.ErrorText(r), "<Msg:Config is invalid path isplm service_config workflow_meta template "
                                "classification_to_use_type, Code:0xA4C00025, Level:1, Scope:0>");

    // An unusable record of the configuration database: the error object.
    env.etcd.Put("/vorn/plm/runtime/global/config_datasource", "");
    // This step runs last, because with the data-source record emptied no later call could reach
    // the configuration database.
    r = env.Post("func/query_workflow_template_classification");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(env.ErrorText(r), "<Msg:Connection config error, Code:0xA4C000B5, Level:1, Scope:0>");
}

TEST_F(Classification, TheOldTemplatesAreTheStrategyListWithTheFiveMembers)
{
    // The first item spells "Classification" with a capital and carries "extra". The reply shows
    // the member found without regard to case, only the five members kept, and the second item's
    // absent members as empty texts.
    const json listed = {{{"object_id", 5}, {"name", "Review"}, {"file_name", "review.xml"}, {"Classification", "c1"},
                          {"use_type", "e1"}, {"extra", true}},
                         {{"object_id", 7}, {"name", "Release"}}};
    struct Case {
        const char* name;
        json strategy;
        int status;
        std::string body;  // "" : an error object
    };
    // 4294967296 is 2 to the 32nd, one past the largest 32-bit unsigned value, so that id must
    // fail. A strategy result with no workflow_template, or no result at all, answers null.
    const std::vector<Case> cases = {
        {"a list", FixtureStrategy("CFixtureEchoStrategy", {{"result", {{"workflow_template", listed}}}}), 200,
         R"([{"object_id":5,"name":"Review","file_name":"review.xml","classification":"c1","use_type":"e1"},)"
         R"({"object_id":7,"name":"Release","file_name":"","classification":"","use_type":""}])"},
        {"no list", FixtureStrategy("CFixtureEchoStrategy", {{"result", json::object()}}), 200, "null"},
        {"no result", FixtureStrategy("CFixtureEchoStrategy", json::object()), 200, "null"},
        {"an id that is no 32-bit integer",
         FixtureStrategy("CFixtureEchoStrategy", {{"result", {{"workflow_template", {{{"object_id", 4294967296}}}}}}}),
         500, ""},
        {"a failing strategy", FixtureStrategy("CFixtureEchoStrategy", {{"fail_code", 2764636173u}}), 500, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites the strategy configuration, so cases do not see each other's
        // strategies.
        env.WriteStrategies({{"QueryWorkflowTemplate", {c.strategy}}});
        auto r = env.Post("func/query_original_workflow_template");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        if (c.body.empty()) {
            EXPECT_FALSE(env.ErrorText(r).empty());
        } else {
            EXPECT_EQ(r->body, c.body);
        }
    }
}

TEST_F(Classification, TheSaveMergesIntoTheFileWrittenInItsExactForm)
{
    // The first save makes the file with exactly the posted items; of two
    // items with one id the later counts; keys are in byte order.
    auto r = env.Post("func/save_workflow_template_info", R"({"data": [
        {"object_id": 5, "name": "first", "file_name": "a.xml", "classification": "c1", "use_type": "e1"},
        {"object_id": 10, "name": "Review <A&B>", "file_name": "review.xml", "classification": "c2", "use_type": "e2"},
        {"object_id": 5, "name": "Approval", "file_name": "approval.xml", "classification": "c1", "use_type": "e1"}]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->body, "{}");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // "10" sorts before "5" because '1' is below '5' in byte order, and id 5 holds the later
    // "Approval" item. The markup of "Review <A&B>" is escaped, and the file uses two-space
    // indentation with no trailing newline.
    const std::string first = "{\n"
                              "  \"10\": {\n"
                              "    \"object_id\": 10,\n"
                              "    \"name\": \"Review \\u003cA\\u0026B\\u003e\",\n"
                              "    \"file_name\": \"review.xml\",\n"
                              "    \"classification\": \"c2\",\n"
                              "    \"use_type\": \"e2\"\n"
                              "  },\n"
                              "  \"5\": {\n"
                              "    \"object_id\": 5,\n"
                              "    \"name\": \"Approval\",\n"
                              "    \"file_name\": \"approval.xml\",\n"
                              "    \"classification\": \"c1\",\n"
                              "    \"use_type\": \"e1\"\n"
                              "  }\n"
                              "}";
    EXPECT_EQ(testsupport::ReadFile(ClassificationFile()), first);

    // A later save replaces what it names whole and keeps the rest, rewritten
    // in the item form.
    testsupport::WriteFile(ClassificationFile(),
                           R"({"5": {"object_id": 5, "name": "Approval", "note": "dropped"}, "10": {"name": "kept"}})");
    // Only id 5 is posted, so its old members, "note" included, are replaced whole, and its
    // unposted members become empty texts.
    r = env.Post("func/save_workflow_template_info", R"({"data": [{"object_id": 5, "name": "中文"}]})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    // Entry 10 is kept but rewritten in the item form, with object_id 0 and empty texts for what
    // it lacked. "中文" stays raw UTF-8, since only markup bytes are escaped.
    EXPECT_EQ(testsupport::ReadFile(ClassificationFile()),
              "{\n"
              "  \"10\": {\n"
              "    \"object_id\": 0,\n"
              "    \"name\": \"kept\",\n"
              "    \"file_name\": \"\",\n"
              "    \"classification\": \"\",\n"
              "    \"use_type\": \"\"\n"
              "  },\n"
              "  \"5\": {\n"
              "    \"object_id\": 5,\n"
              "    \"name\": \"中文\",\n"
              "    \"file_name\": \"\",\n"
              "    \"classification\": \"\",\n"
              "    \"use_type\": \"\"\n"
              "  }\n"
              "}");
}

TEST_F(Classification, ASaveThatCannotBeMadeChangesNothing)
{
    struct Case {
        const char* name;
        const char* body;
        const char* file;  // the file before, nullptr: none
        int status;
    };
    // Faults of the posted body answer 400 and faults of the existing file answer 500, and in
    // every case the file keeps its earlier bytes.
    const Case cases[] = {
        {"an empty body", "", "{}", 400},
        {"an id that is no integer", R"({"data": [{"object_id": "5"}]})", "{}", 400},
        {"data that is no list", R"({"data": {"object_id": 5}})", "{}", 400},
        {"a file that is not JSON", R"({"data": [{"object_id": 5}]})", "{\"5\": ", 500},
        {"a file that is no object of items", R"({"data": [{"object_id": 5}]})", "[1, 2]", 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is reset before each case, so the final check compares against this case's
        // content.
        testsupport::WriteFile(ClassificationFile(), c.file);
        auto r = env.Post("func/save_workflow_template_info", c.body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        EXPECT_FALSE(env.ErrorText(r).empty());
        EXPECT_EQ(testsupport::ReadFile(ClassificationFile()), c.file);
    }

    // Without the folder the file cannot be written.
    std::filesystem::remove_all(ClassificationFile().parent_path());
    // Even an empty list is written out, so with the folder gone the write fails and no file
    // appears.
    auto r = env.Post("func/save_workflow_template_info", R"({"data": []})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_FALSE(std::filesystem::exists(ClassificationFile()));
}
