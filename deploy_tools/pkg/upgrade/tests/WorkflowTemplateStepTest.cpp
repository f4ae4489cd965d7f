// The workflow-template step end to end over HTTP: the test strategy
// "CFixtureWfTemplateStrategy" writes the middle-table rows and template files
// that the real strategy leaves for the panel, the route imports the files
// into the configuration database's workflow metadata tables and keeps the
// middle tables of the business database in step.
#include "Gate.h"
#include "StepEnvironment.h"

#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Scheduler.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/TemplateFileMgr.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/WorkflowTemplate.h"
#include "pkg/rdb/ConnectionConfig.h"
#include "pkg/rdb/DBFactory.h"
#include "pkg/wfmeta/Statements.h"
#include "testsupport/PanelStore.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <future>
#include <optional>

using nlohmann::json;
using paneltest::FixtureStrategy;

namespace {

// Builds the four middle tables in the business database with identical columns: source class id,
// source object id, template id, and the upgrade and import success flags. The last three copy the
// first through LIKE, so every table takes the same five-value rows that the tests insert and read
// back.
const char* const kMiddleTables =
    "CREATE TABLE U_WORKFLOW_META_TEMPLATE (SOURCE_CLASS_ID integer, SOURCE_OBJECT_ID bigint, "
    "workflow_meta_template_id varchar(64), UPGRADE_SUCCESS_FLAG integer, IMPORT_SUCCESS_FLAG integer);"
    "CREATE TABLE U_WORKFLOW_META_PROCESS (LIKE U_WORKFLOW_META_TEMPLATE);"
    "CREATE TABLE U_WORKFLOW_META_ACTIVITY (LIKE U_WORKFLOW_META_TEMPLATE);"
    "CREATE TABLE U_WORKFLOW_META_TRANSITION (LIKE U_WORKFLOW_META_TEMPLATE);";

// Replaces every occurrence of each "from" in turn. The next search starts just past the inserted
// text, so a replacement that contains its own "from" is not matched again. For example,
// "tpl-7001" becomes "tpl-11" once, not repeatedly.
std::string Replaced(std::string text, const std::vector<std::pair<std::string, std::string>>& changes)
{
    for (const auto& [from, to] : changes) {
        for (size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
            text.replace(at, from.size(), to);
    }
    return text;
}

std::string TemplateFile() { return testsupport::ReadFile(paneltest::FixturePath("wfmeta/WFTemplate/7001.json")); }
std::string InstanceFile() { return testsupport::ReadFile(paneltest::FixturePath("wfmeta/WfTemplateIns/8001.json")); }

class WorkflowTemplateStep : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Creates the configuration database's workflow metadata tables, such as
        // workflow_meta_element and workflow_meta_element_link, before the middle tables. The
        // route imports template files into these tables.
        env.db.Target().Exec(testsupport::ReadFile(paneltest::FixturePath("wfmeta/schema.sql")));
        env.db.Target().Exec(kMiddleTables);
        // A factory an earlier test of this process left points at its
        // database; a new one is made for this installation, as the code-data
        // step makes it (the business database's record is then read anew).
        if (rdb::ConfigdDBFactory()) {
            // An ASSERT here only ends SetUp, but gtest then skips the test body.
            auto cfg = upgrade_api::getConfigdDBConnFromEtcd();
            ASSERT_FALSE(cfg.err) << cfg.err.Text();
            rdb::CreateDBFactoryForConfigd(cfg.value.content, nullptr);
        }
    }

    // Sets the fixture strategy as the only entry for "upgradeWorkflowTemplate". The parameters
    // decide which middle-table rows, files and failure lists it leaves behind for the route.
    void UseStrategy(const json& parameters)
    {
        env.WriteStrategies({{"upgradeWorkflowTemplate", {FixtureStrategy("CFixtureWfTemplateStrategy", parameters)}}});
    }

    // "class object template upgraded imported" of every middle-table row, per table.
    std::vector<std::string> MiddleRows(const std::string& table)
    {
        std::vector<std::string> rows;
        // Joins the five columns with single spaces, so a row reads like "2463 11 tpl-11 1 1".
        // Ordering by class and then object makes the vector comparisons in the tests independent
        // of insert order.
        for (const auto& r : env.db.Target().Query(
                 "SELECT source_class_id || ' ' || source_object_id || ' ' || workflow_meta_template_id || ' ' || "
                 "upgrade_success_flag || ' ' || import_success_flag FROM " +
                 table + " ORDER BY source_class_id, source_object_id"))
            rows.push_back(*r[0]);
        return rows;
    }
    int64_t Count(const std::string& table, const std::string& where)
    {
        // The where text is pasted in as raw SQL. Passing "true" counts every row of the table.
        return std::stoll(*env.db.Target().Scalar("SELECT count(*) FROM " + table + " WHERE " + where));
    }
    // The run folder the strategy made (the only one).
    std::string RunFolder()
    {
        std::vector<std::string> runs;
        // The trailing slash is added so the result can prefix "WFTemplate/12.json" and match the
        // path the route writes into its failure text.
        for (const auto& e : std::filesystem::directory_iterator(env.VersionFolder() / "client/workflow_template"))
            runs.push_back(e.path().string() + "/");
        EXPECT_EQ(runs.size(), 1u);
        // If there is no folder, the EXPECT above has already failed and an empty prefix is
        // returned, so the test goes on and reports the later mismatches too.
        return runs.empty() ? "" : runs[0];
    }

    paneltest::StepEnvironment env;
};

// Both lists present and empty. A reply equal to this differs from the null lists the route
// answers when the strategy leaves failed_info out.
const json kNoFailures = {{"templates", json::array()}, {"instances", json::array()}};

}  // namespace

TEST_F(WorkflowTemplateStep, ImportsTheGoodFilesReportsTheBadOneAndKeepsTheMiddleTablesInStep)
{
    // Rows of an earlier run: one finished, one whose import never finished.
    env.db.Target().Exec(
        "INSERT INTO U_WORKFLOW_META_TEMPLATE VALUES (2463, 98, 'tpl-98', 1, 1), (2463, 99, 'tpl-99', 1, 0)");
    // 12 reuses the link ids of 11 under element ids of its own: its elements
    // are written, then its links are refused, so the whole file must go back.
    const std::string bad = Replaced(TemplateFile(), {{"tpl-7001", "tpl-12"},
                                                      {"\"part-", "\"part12-"},
                                                      {"\"script-", "\"script12-"},
                                                      {"\"proc-", "\"proc12-"},
                                                      {"\"act-", "\"act12-"}});
    // Row 14 is written with UPGRADE_SUCCESS_FLAG 0 and has no file, which stands for a template
    // the strategy could not convert. Its failure text comes only from failed_info. Rows 11, 12,
    // 13 and the instance 21 get files under the run folder.
    UseStrategy({{"rows",
                  {{2463, 11, "tpl-11", 1}, {2463, 12, "tpl-12", 1}, {2463, 13, "tpl-13", 1}, {2463, 14, "tpl-14", 0},
                   {2464, 21, "ins-21", 1}}},
                 {"files",
                  {{"WFTemplate/11.json", Replaced(TemplateFile(), {{"tpl-7001", "tpl-11"}})},
                   {"WFTemplate/12.json", bad},
                   {"WFTemplate/13.json", Replaced(TemplateFile(), {{"tpl-7001", "tpl-13"}})},
                   {"WfTemplateIns/21.json", Replaced(InstanceFile(), {{"ins-8001", "ins-21"}})}}},
                 {"failed_info",
                  {{"templates",
                    json::array({"template transfed failed, file name is:t14.xml, reason is:template file not exist"})},
                   {"instances", json::array()}}}});

    // The dated body must be accepted here, while the later runs send "{}". So state, from and to
    // can all be left out.
    auto r = env.Post("func/upgrade_workflow_template", R"({"state": 1, "from": "2024-01-01", "to": "2024-12-31"})");
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body << env.ws.Logs();
    // A successful reply is plain "application/json". Error replies carry "; charset=utf-8", as
    // the concurrency test checks.
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    const std::string folder = RunFolder();
    json reply = json::parse(r->body);
    // The strategy's own failures come first and the import failures follow. So t14's text is at
    // index 0 and the failure of file 12 is at index 1.
    ASSERT_EQ(reply["templates"].size(), 2u) << r->body;
    EXPECT_EQ(reply["templates"][0], "template transfed failed, file name is:t14.xml, reason is:template file not exist");
    // The id runs directly into "failed" with no space, just as generateFaildInfo formats it. The
    // tail after "reason is:" is the database error, so only the prefix is compared exactly.
    const std::string head = "import transfed wftemplate 12failed, file path is:" + folder + "WFTemplate/12.json, reason is:";
    const std::string failure = reply["templates"][1];
    EXPECT_EQ(failure.substr(0, head.size()), head);
    EXPECT_NE(failure.find("duplicate key"), std::string::npos) << failure;
    EXPECT_EQ(reply["instances"], json::array());

    // The good ones carry their import flag in every table; the bad one, the
    // one the strategy could not convert and the unfinished earlier one are gone.
    for (const char* table :
         {"U_WORKFLOW_META_PROCESS", "U_WORKFLOW_META_ACTIVITY", "U_WORKFLOW_META_TRANSITION"}) {
        // In these three tables, 12, 14 and 99 leave no row, while 11, 13 and 21 now carry
        // IMPORT_SUCCESS_FLAG 1 next to their upgrade flag 1.
        SCOPED_TRACE(table);
        EXPECT_EQ(MiddleRows(table), (std::vector<std::string>{"2463 11 tpl-11 1 1", "2463 13 tpl-13 1 1",
                                                                "2464 21 ins-21 1 1"}));
    }
    // Only the template table holds row 98, which was finished in an earlier run and is kept as it
    // was. Row 99 had IMPORT_SUCCESS_FLAG 0 and is gone.
    EXPECT_EQ(MiddleRows("U_WORKFLOW_META_TEMPLATE"),
              (std::vector<std::string>{"2463 11 tpl-11 1 1", "2463 13 tpl-13 1 1", "2463 98 tpl-98 1 1",
                                        "2464 21 ins-21 1 1"}));

    // The imported templates and the instance are stored; nothing of 12 stayed.
    EXPECT_EQ(Count("workflow_meta_element", "object_id IN ('tpl-11', 'tpl-13', 'ins-21')"), 3);
    // File 12's elements carry their own prefixed ids, so none of them collides. Finding none
    // means the elements written before its links were refused did not stay.
    EXPECT_EQ(Count("workflow_meta_element", "object_id = 'tpl-12' OR owner_object_id = 'tpl-12' OR object_id LIKE "
                                             "'act12-%' OR object_id LIKE 'part12-%' OR object_id LIKE 'proc12-%' OR "
                                             "object_id LIKE 'script12-%'"),
              0);
    // No link rows are left either, so everything file 12 wrote in that import is absent.
    EXPECT_EQ(Count("workflow_meta_element_link", "owner_object_id = 'tpl-12'"), 0);
    // File 13 is imported after 12 failed. Its elements prove that one bad file does not stop the
    // files that follow it.
    EXPECT_GT(Count("workflow_meta_element", "owner_object_id = 'tpl-13'"), 0);
    // The reply is logged at error level under its own text.
    EXPECT_NE(env.ws.Logs().find("template or templateins upgrade failed"), std::string::npos);

    // A second run with nothing left to convert changes nothing that is finished.
    UseStrategy({{"failed_info", kNoFailures}});
    // With the first run's files removed and the strategy writing none, any change to the middle
    // tables below could only come from this run's own deletes and updates.
    std::filesystem::remove_all(env.VersionFolder() / "client/workflow_template");
    r = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(json::parse(r->body), kNoFailures);
    // The same four template-table rows remain: 11, 13, 98 and 21. They are finished rows, so the
    // cleanup at the start of a run does not remove them.
    EXPECT_EQ(MiddleRows("U_WORKFLOW_META_TEMPLATE").size(), 4u);
}

TEST_F(WorkflowTemplateStep, ASecondStartWhileOneRunsIsRefusedAndTheGuardIsReleasedAfterwards)
{
    paneltest::Gate gate;
    env.WriteStrategies(
        {{"upgradeWorkflowTemplate",
          {FixtureStrategy("CFixtureWfTemplateStrategy", {{"hold_port", gate.Port()}, {"failed_info", kNoFailures}})}},
         {"UpgradeData", {FixtureStrategy("CFixtureEchoStrategy", json::object())}}});
    // The first request runs on its own thread because it blocks inside the strategy until the
    // gate is released.
    auto first = std::async(std::launch::async, [&] { return env.Post("func/upgrade_workflow_template", "{}"); });
    // Waiting until the strategy holds the gate makes sure the first run has registered before the
    // second request is sent. Without it, the second request could win the race.
    ASSERT_TRUE(gate.WaitHeld());

    auto second = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(second);
    EXPECT_EQ(second->status, 500);
    EXPECT_EQ(second->get_header_value("Content-Type"), "application/json; charset=utf-8");
    EXPECT_EQ(env.ErrorText(second), "action is in excution, please try it later");
    // Nor does any other step start meanwhile.
    auto other = env.Post("func/upgrade_data");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 500);
    EXPECT_EQ(env.ErrorText(other), "action is in excution, please try it later");

    // Releasing the gate lets the held strategy finish. first.get() then returns that run's reply.
    gate.Release();
    auto done = first.get();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200) << done->body;
    EXPECT_EQ(json::parse(done->body), kNoFailures);

    // Ended, so a new start is taken; and after a failed run too.
    UseStrategy({{"failed_info", kNoFailures}});
    auto third = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(third);
    EXPECT_EQ(third->status, 200) << third->body;
    // This entry makes the strategy fail, so the route answers 500. The request after it shows the
    // run was released on that error path as well.
    env.WriteStrategies({{"upgradeWorkflowTemplate", {FixtureStrategy("CFixtureEchoStrategy", {{"fail_code", 2764636173u}})}}});
    auto failed = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    UseStrategy({{"failed_info", kNoFailures}});
    auto again = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->status, 200) << again->body;
}

TEST_F(WorkflowTemplateStep, FailuresAnswerTheirTextAndLeaveNoUnfinishedRows)
{
    // One request per case, each starting from a single unfinished activity row. A case checks the
    // status, the error text and whether that row survived.
    struct Case {
        const char* name;
        json strategy;             // the step's strategy configuration entry
        const char* body;
        int status;
        const char* error;         // "" : only that there is one
    };
    // A body of the wrong shape is refused with 400 before the strategy runs. A strategy that
    // fails, or whose result cannot be used, gives 500.
    const std::vector<Case> cases = {
        {"an empty body", FixtureStrategy("CFixtureEchoStrategy", json::object()), "", 400, "EOF"},
        {"a body that is no parameter", FixtureStrategy("CFixtureEchoStrategy", json::object()), R"({"state": "x"})", 400,
         ""},
        {"a failing strategy", FixtureStrategy("CFixtureEchoStrategy", {{"fail_code", 2764636173u}}), "{}", 500,
         "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C9000D, Level:1, Scope:0>"},
        // Without "upgrade_folder" the folders are looked for below the
        // working folder, where there are none.
        {"a result without a folder",
         FixtureStrategy("CFixtureEchoStrategy", {{"result", {{"failed_info", kNoFailures}}}}), "{}", 500,
         "lstat WFTemplate: No such file or directory"},
        {"a result that is no record",
         FixtureStrategy("CFixtureEchoStrategy", {{"result", {{"failed_info", {{"templates", "x"}}}}}}), "{}", 500,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Unfinished rows of an earlier run: deleted before the strategy runs.
        env.db.Target().Exec("INSERT INTO U_WORKFLOW_META_ACTIVITY VALUES (2463, 5, 'tpl-5', 1, 0)");
        env.WriteStrategies({{"upgradeWorkflowTemplate", {c.strategy}}});
        auto r = env.Post("func/upgrade_workflow_template", c.body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, c.status) << r->body;
        // An empty expected error means the text varies, so only its presence is checked.
        if (*c.error != '\0') {
            EXPECT_EQ(env.ErrorText(r), c.error);
        } else {
            EXPECT_FALSE(env.ErrorText(r).empty());
        }
        // A 400 leaves the unfinished row in place, which shows the body is checked before any
        // cleanup. Every 500 case has already deleted it, because deletion comes before the
        // strategy runs.
        EXPECT_EQ(Count("U_WORKFLOW_META_ACTIVITY", "true"), c.status == 400 ? 1 : 0);
        // Clears the table so the next case again starts with exactly one row.
        env.db.Target().Exec("DELETE FROM U_WORKFLOW_META_ACTIVITY");
    }

    // The business database's record is read when the factory lacks it: an
    // empty one is the connection-configuration error.
    env.etcd.Put("/vorn/plm/installed/platform/business_db", "");
    // Building a new factory from the configuration record makes the route read the business
    // database's record again, and now that record is empty. The next test's SetUp sees a factory
    // and rebuilds it, so this state does not carry over.
    auto cfg = upgrade_api::getConfigdDBConnFromEtcd();
    ASSERT_FALSE(cfg.err) << cfg.err.Text();
    rdb::CreateDBFactoryForConfigd(cfg.value.content, nullptr);
    auto r = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(env.ErrorText(r), "<Msg:Connection config error, Code:0xA4C000B5, Level:1, Scope:0>");
}

TEST_F(WorkflowTemplateStep, ListsTheStrategyLeftOutAnswerNull)
{
    UseStrategy(json::object());
    auto r = env.Post("func/upgrade_workflow_template", "{}");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << r->body;
    // The whole body is compared as text, so the key order and the absence of spaces are fixed as
    // well as the nulls.
    EXPECT_EQ(r->body, R"({"templates":null,"instances":null})");
}

TEST(TemplateFiles, OnlyJsonFilesCountAndTheirNamesGiveTheOldIds)
{
    testsupport::TempDir dir;
    // Files are created out of order, with b/2 before b/1, and some are nested two levels deep.
    // There are also an upper-case extension and a non-JSON file among them.
    for (const char* file : {"b/2.json", "a.json", "10.json", "9.JSON", "notes.txt", "b/1.json", "c/deep/x.json"})
        testsupport::WriteFile(dir / ("WFTemplate/" + std::string(file)), "{}");
    std::filesystem::create_directories(dir / "WFTemplate/empty.json");  // a folder, not a file
    // Walks the folder recursively and keeps only regular files whose names end in lower-case
    // ".json". So 9.JSON, notes.txt and the folder named empty.json are all left out.
    auto files = upgrade_api::WalkJsonFiles(dir.Str() + "/WFTemplate/");
    ASSERT_FALSE(files.err) << files.err.Text();
    const std::string root = dir.Str() + "/WFTemplate/";
    // The result is sorted by full path text, so "10.json" comes before "a.json" and b/1 before
    // b/2, whatever order they were created in.
    EXPECT_EQ(files.value, (std::vector<std::string>{root + "10.json", root + "a.json", root + "b/1.json",
                                                     root + "b/2.json", root + "c/deep/x.json"}));
    auto missing = upgrade_api::WalkJsonFiles(dir.Str() + "/WfTemplateIns/");
    // A folder that does not exist gives an error matching ErrNotExist, not an empty list.
    EXPECT_TRUE(errorhandler::ErrorIs(missing.err, errorhandler::ErrNotExist()));

    struct Case {
        const char* path;
        std::optional<int64_t> id;
    };
    // The file stem must be a whole signed 64-bit number. A sign and leading zeros are accepted,
    // and a name with no extension still parses. A decimal point, letters, an empty stem, or one
    // past the largest int64 all give no id.
    const Case cases[] = {{"/x/12.json", 12},     {"/x/-3.json", -3},   {"/x/+7.json", 7},  {"/x/007.json", 7},
                          {"/x/1.2.json", std::nullopt}, {"/x/abc.json", std::nullopt}, {"/x/.json", std::nullopt},
                          {"/x/12", 12},          {"/x/9223372036854775808.json", std::nullopt}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(upgrade_api::getfileNameByPath(c.path), c.id);
    }
    // The kind comes after "transfed", the id is written directly before "failed", and the error
    // text ends the message.
    EXPECT_EQ(upgrade_api::generateFaildInfo("wftemplate", "/f/WFTemplate/12.json", 12, errorhandler::Error::New("bad")),
              "import transfed wftemplate 12failed, file path is:/f/WFTemplate/12.json, reason is:bad");
}

TEST(TemplateMiddleTables, EachStatementIsOneTextAndOnOracleOneBlockEveryTime)
{
    const std::string deleteUnfinished =
        "delete from U_WORKFLOW_META_TEMPLATE where UPGRADE_SUCCESS_FLAG=0 or IMPORT_SUCCESS_FLAG=0; "
        "delete from U_WORKFLOW_META_PROCESS where UPGRADE_SUCCESS_FLAG=0 or IMPORT_SUCCESS_FLAG=0; "
        "delete from U_WORKFLOW_META_ACTIVITY where UPGRADE_SUCCESS_FLAG=0 or IMPORT_SUCCESS_FLAG=0; "
        "delete from U_WORKFLOW_META_TRANSITION where UPGRADE_SUCCESS_FLAG=0 or IMPORT_SUCCESS_FLAG=0;  ";
    const std::string markImported =
        "update U_WORKFLOW_META_TEMPLATE set IMPORT_SUCCESS_FLAG=1 where workflow_meta_template_id=?; "
        "update U_WORKFLOW_META_PROCESS set IMPORT_SUCCESS_FLAG=1 where workflow_meta_template_id=?; "
        "update U_WORKFLOW_META_ACTIVITY set IMPORT_SUCCESS_FLAG=1 where workflow_meta_template_id=?; "
        "update U_WORKFLOW_META_TRANSITION set IMPORT_SUCCESS_FLAG=1 where workflow_meta_template_id=?;  ";
    const std::string deleteRows =
        "delete from U_WORKFLOW_META_TEMPLATE where SOURCE_CLASS_ID=? and SOURCE_OBJECT_ID = ?; "
        "delete from U_WORKFLOW_META_PROCESS where SOURCE_CLASS_ID=? and SOURCE_OBJECT_ID = ?; "
        "delete from U_WORKFLOW_META_ACTIVITY where SOURCE_CLASS_ID=? and SOURCE_OBJECT_ID = ?; "
        "delete from U_WORKFLOW_META_TRANSITION where SOURCE_CLASS_ID=? and SOURCE_OBJECT_ID = ?;  ";
    // ORACLE runs twice to show the begin/end wrapping is added fresh on each call and does not
    // pile up across calls.
    for (const char* type : {"POSTGRESQL", "SQLSERVER", "ORACLE", "ORACLE"}) {
        SCOPED_TRACE(type);
        // The statement builders read this global database type, so setting it changes the SQL
        // they produce.
        wfmeta::CurrentDatabaseType = type;
        const std::string open = std::string(type) == "ORACLE" ? "begin " : "";
        const std::string close = std::string(type) == "ORACLE" ? "end;" : "";
        // The recording connection keeps each SQL text and its arguments without running them, so
        // the exact text can be compared.
        testsupport::RecordingConner rec;
        ASSERT_FALSE(upgrade_api::DeleteUnfinishedRows(rec));
        ASSERT_FALSE(upgrade_api::MarkImported(rec, "tpl-1"));
        ASSERT_FALSE(upgrade_api::DeleteRowsOf(rec, 2464, 12));
        // Each helper sends all four tables' statements in a single call, so three helpers make
        // three calls.
        ASSERT_EQ(rec.calls.size(), 3u);
        EXPECT_EQ(rec.calls[0].sql, open + deleteUnfinished + close);
        EXPECT_TRUE(rec.calls[0].args.empty());
        EXPECT_EQ(rec.calls[1].sql, open + markImported + close);
        // String arguments are recorded quoted, and the value repeats once for each table's
        // placeholder.
        EXPECT_EQ(rec.calls[1].args, std::vector<std::string>(4, "'tpl-1'"));
        EXPECT_EQ(rec.calls[2].sql, open + deleteRows + close);
        // Numeric arguments are unquoted, and the class and object pair is repeated for each of
        // the four delete statements.
        EXPECT_EQ(rec.calls[2].args,
                  (std::vector<std::string>{"2464", "12", "2464", "12", "2464", "12", "2464", "12"}));
    }
    // Sets the type back to the PostgreSQL value used by the other tests in this process.
    wfmeta::CurrentDatabaseType = "POSTGRESQL";
}

TEST(StepScheduler, AnActionRunsOnceAtATime)
{
    upgrade_api::Scheduler s;
    EXPECT_TRUE(s.Register("a"));
    // Registration is keyed by name: a second "a" is refused while the first is held, but "b" is
    // accepted.
    EXPECT_FALSE(s.Register("a"));
    EXPECT_TRUE(s.Register("b"));  // another action is not held up
    {
        upgrade_api::SchedulerGuard guard(s, "a");
    }
    // Leaving the guard's scope frees "a", even though "a" was registered before the guard was
    // made.
    EXPECT_TRUE(s.Register("a"));
    s.UnRegister("a");
    // Unregistering a name that was never registered returns without effect, and "a" can then be
    // registered again.
    s.UnRegister("never-registered");
    EXPECT_TRUE(s.Register("a"));
}
