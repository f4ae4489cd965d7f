// The workflow-template step end to end through the real strategy: the
// route, the strategy runner and the plug-in "flowdefmover" (configured for
// "upgradeWorkflowTemplate" as CUpgradeWfMetaStrategy2024), on the 2024 rows
// and target tables of tests/fixtures/flowdef, with the platform services
// stand-in; the panel imports the files the strategy wrote.
#include "StepEnvironment.h"

#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "pkg/rdb/DBFactory.h"
#include "testsupport/PlatformServices.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>

using nlohmann::json;

namespace {

namespace fs = std::filesystem;

// The only entry the step is expected to report under "templates"; each successful run in this
// suite returns exactly this text, the rerun included, so the missing file is reported again every
// time.
const std::string kLost = "template transfed failed, file name is:lost.v2.xml, reason is:template file not exist";
const char* const kRestrictionPut =
    "/api/config/management/service_config/service/workflow/config_directory/designer/config_name/usage_restriction";

// Each test gets a new environment with the flowdef fixture's uploaded files, 2024 metadata,
// mapping file, legacy rows and target rows, plus a strategies file that sends
// "upgradeWorkflowTemplate" to the plug-in class.
class WorkflowTemplateStrategyStep : public ::testing::Test {
protected:
    // The files and database rows must all be in place before the route is posted, because the
    // strategy reads them from the version folder and both databases during the request.
    void SetUp() override
    {
        const fs::path flowdef = paneltest::FixturePath("flowdef");
        testsupport::CopyTree(flowdef / "upload", env.VersionFolder() / "client/workflow_template");
        testsupport::CopyTree(flowdef / "meta2024", env.VersionFolder() / "client/client_config/meta_en-us");
        testsupport::WriteFile(env.VersionFolder() / "wfmeta/script/Mapping.json",
                               testsupport::ReadFile(flowdef / "Mapping.json"));
        // The target schema runs before target.sql, so that script finds the tables it fills.
        env.db.Target().Exec(testsupport::ReadFile(paneltest::FixturePath("wfmeta/schema.sql")));
        env.db.Legacy().Exec(testsupport::ReadFile(flowdef / "sql/legacy.sql"));
        env.db.Target().Exec(testsupport::ReadFile(flowdef / "sql/target.sql"));
        env.WriteStrategies({{"upgradeWorkflowTemplate",
                              {{{"package", "flowdefmover"},
                                {"class", "CUpgradeWfMetaStrategy2024"},
                                {"parameters", json::object()}}}}});
        // A new services object per test, so each test's recorded requests start empty.
        services = std::make_unique<testsupport::PlatformServices>();
        // A factory an earlier test of this process left points at its database.
        if (rdb::ConfigdDBFactory()) {
            auto cfg = upgrade_api::getConfigdDBConnFromEtcd();
            // A fatal failure here ends SetUp, and the test body does not run against a factory
            // that points at another test's database.
            ASSERT_FALSE(cfg.err) << cfg.err.Text();
            // Rebuilds the package-wide factory from the record this test's environment holds.
            rdb::CreateDBFactoryForConfigd(cfg.value.content, nullptr);
        }
    }

    // Pastes table and condition into the query text; the default "true" counts every row, and a
    // missing scalar counts as 0.
    int Count(const std::string& table, const std::string& where = "true")
    {
        return std::stoi(env.db.Target().Scalar("SELECT count(*) FROM " + table + " WHERE " + where).value_or("0"));
    }
    // Rows of one record in the four id-mapping tables, and how many of them
    // carry both flags.
    std::vector<int> MappingCounts(uint32_t classId, uint32_t objId, bool flagged = false)
    {
        // Result order is fixed: template, process, activity, transition.
        std::vector<int> counts;
        // For example, (2463, 9002) gives "source_class_id = 2463 AND source_object_id = 9002".
        std::string where =
            "source_class_id = " + std::to_string(classId) + " AND source_object_id = " + std::to_string(objId);
        if (flagged) where += " AND upgrade_success_flag = 1 AND import_success_flag = 1";
        for (const char* table : {"U_WORKFLOW_META_TEMPLATE", "U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY",
                                  "U_WORKFLOW_META_TRANSITION"})
            counts.push_back(Count(table, where));
        return counts;
    }
    // Each subfolder of the upload folder other than "workflow" is one folder written by a
    // strategy run.
    std::vector<std::string> RunFolders()
    {
        std::vector<std::string> runs;
        for (const auto& e : fs::directory_iterator(env.VersionFolder() / "client/workflow_template"))
            if (e.is_directory() && e.path().filename() != "workflow") runs.push_back(e.path().string() + "/");
        return runs;
    }
    std::vector<std::string> Requests(const std::string& method)
    {
        std::vector<std::string> out;
        for (const auto& r : services->StandIn().Requests())
            if (r.method == method) out.push_back(r.target + " " + r.body);
        return out;
    }
    // Nothing converted is left unimported, and every converted record is stored.
    void ExpectAllConvertedAndImported()
    {
        const std::vector<std::pair<uint32_t, std::vector<int>>> records = {
            {9001, {1, 2, 12, 11}}, {9002, {1, 1, 2, 1}}, {9101, {1, 2, 13, 12}},
            {9102, {1, 2, 13, 12}}, {9104, {1, 2, 13, 12}}, {9003, {0, 0, 0, 0}}, {9103, {0, 0, 0, 0}}};
        for (const auto& [objId, rows] : records) {
            SCOPED_TRACE(objId);
            // Objects below 9100 are those written to WFTemplate, the rest those in WfTemplateIns;
            // for example, 9101 is checked under 2464.
            const uint32_t classId = objId < 9100 ? 2463 : 2464;
            EXPECT_EQ(MappingCounts(classId, objId), rows);
            // The same counts, now requiring both flags, show that every stored row is also marked
            // upgraded and imported.
            EXPECT_EQ(MappingCounts(classId, objId, true), rows);
        }
        // Two template elements (9001, 9002) and three instance elements (9101, 9102, 9104) whose
        // ids appear in the template mapping table.
        EXPECT_EQ(Count("workflow_meta_element", "element_type = 'template' AND object_id IN "
                                                 "(SELECT workflow_meta_template_id FROM U_WORKFLOW_META_TEMPLATE)"),
                  2);
        EXPECT_EQ(Count("workflow_meta_element", "element_type = 'templateins' AND object_id IN "
                                                 "(SELECT workflow_meta_template_id FROM U_WORKFLOW_META_TEMPLATE)"),
                  3);
    }

    paneltest::StepEnvironment env;
    std::unique_ptr<testsupport::PlatformServices> services;
};

TEST_F(WorkflowTemplateStrategyStep, ConvertsImportsAndRegistersTheTemplatesOnceAndReportsTheMissingFile)
{
    auto r = env.Post("func/upgrade_workflow_template", R"({"state": 0})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body << env.ws.Logs();
    // Only the missing file is reported, and no instance fails.
    EXPECT_EQ(json::parse(r->body), json({{"templates", {kLost}}, {"instances", json::array()}}));

    const auto runs = RunFolders();
    // The first run writes exactly one run folder.
    ASSERT_EQ(runs.size(), 1u);
    for (const char* file : {"WFTemplate/9001.json", "WFTemplate/9002.json", "WfTemplateIns/9101.json",
                             "WfTemplateIns/9102.json", "WfTemplateIns/9104.json"})
        EXPECT_TRUE(fs::exists(runs[0] + file)) << file;
    EXPECT_FALSE(fs::exists(runs[0] + "WFTemplate/9003.json"));
    EXPECT_FALSE(fs::exists(runs[0] + "WfTemplateIns/9103.json"));
    ExpectAllConvertedAndImported();
    // The template's elements are stored: the small one has its process,
    // both activities and its transition.
    const std::string simple =
        *env.db.Target().Scalar("SELECT workflow_meta_template_id FROM U_WORKFLOW_META_TEMPLATE WHERE source_object_id = 9002");
    EXPECT_EQ(Count("workflow_meta_element", "owner_object_id = '" + simple + "' AND element_type = 'activity'"), 2);
    EXPECT_EQ(Count("workflow_meta_element_link", "owner_object_id = '" + simple + "' AND element_type = 'transition'"), 1);
    // The instances' activities carry the template's ids (A_EXTRA its own).
    EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY i JOIN U_WORKFLOW_META_ACTIVITY t ON "
                    "t.workflow_meta_activity_id = i.workflow_meta_activity_id",
                    "i.source_class_id = 2464 AND t.source_object_id = 9001"),
              3 * 12);

    // The usage restrictions: the item, then one registration per link row.
    const std::vector<std::string> posts = {
        "/api/workflow_meta/management/organizations/internal_name/department/object_id/70001/templates",
        "/api/workflow_meta/management/organizations/internal_name/department/object_id/70003/templates",
        "/api/workflow_meta/management/organizations/internal_name/role/object_id/80042/templates"};
    // Exactly one PUT, which carries both restriction kinds.
    EXPECT_EQ(Requests("PUT"),
              (std::vector<std::string>{std::string(kRestrictionPut) + R"( {"content":{"values":["organization","role"]}})"}));
    auto sent = Requests("POST");
    // Compares only the target part, in sending order; the bodies are not checked.
    ASSERT_EQ(sent.size(), posts.size());
    for (size_t i = 0; i < posts.size(); ++i) EXPECT_EQ(sent[i].substr(0, sent[i].find(' ')), posts[i]);

    // Again: no file or row for what is converted; the restrictions are sent again.
    fs::rename(runs[0], env.VersionFolder() / "client/workflow_template/first");
    services->StandIn().ClearRequests();
    r = env.Post("func/upgrade_workflow_template", R"({"state": 0})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json::parse(r->body), json({{"templates", {kLost}}, {"instances", json::array()}}));
    const auto again = RunFolders();
    // The renamed "first" folder plus the second run's new folder.
    ASSERT_EQ(again.size(), 2u);
    for (const auto& run : again) {
        if (run.find("/first/") != std::string::npos) continue;
        // The rerun converts nothing again, so its output folders are empty.
        EXPECT_TRUE(fs::is_empty(run + "WFTemplate"));
        EXPECT_TRUE(fs::is_empty(run + "WfTemplateIns"));
    }
    // Unchanged counts show that the rerun added no duplicate rows.
    ExpectAllConvertedAndImported();
    // The restrictions are sent again in full: one PUT and three POSTs.
    EXPECT_EQ(Requests("PUT").size(), 1u);
    EXPECT_EQ(Requests("POST").size(), 3u);
}

TEST_F(WorkflowTemplateStrategyStep, ARefusedActivityRowFailsTheStepWithNothingOfItsTemplate)
{
    // The check refuses any activity named 'Finish', so storing a template fails partway through
    // its activities.
    env.db.Target().Exec("ALTER TABLE U_WORKFLOW_META_ACTIVITY ADD CONSTRAINT no_finish "
                         "CHECK (workflow_meta_activity_name <> 'Finish')");
    auto r = env.Post("func/upgrade_workflow_template", R"({"state": 0})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500) << r->body;
    EXPECT_EQ(env.ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00200, Level:1, Scope:0>");
    // The failing template leaves no rows in any of the four mapping tables, and no element rows
    // are left either.
    EXPECT_EQ(MappingCounts(2463, 9002), (std::vector<int>{0, 0, 0, 0}));
    EXPECT_EQ(Count("workflow_meta_element"), 0);

    // With the constraint gone, the same request completes as in the first test, so the failed run
    // left nothing that blocks a rerun.
    env.db.Target().Exec("ALTER TABLE U_WORKFLOW_META_ACTIVITY DROP CONSTRAINT no_finish");
    r = env.Post("func/upgrade_workflow_template", R"({"state": 0})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json::parse(r->body), json({{"templates", {kLost}}, {"instances", json::array()}}));
    ExpectAllConvertedAndImported();
}

}  // namespace
