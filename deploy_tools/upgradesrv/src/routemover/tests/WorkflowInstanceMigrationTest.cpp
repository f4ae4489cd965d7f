// The workflow instance migrator's table migrations on PostgreSQL in the
// installation's shape, driven with the contexts the runner builds: the
// process selection and what follows it, kept ids and the sequences above
// them, the opinion filters and handlers, delegation data, a second run, and
// a failure in the middle of the list.
#include "WorkflowFixture.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseWorkflow2024.h"
#include "UpgradeDatabaseWorkflow2024Factory.h"
#include "UpgradeWorkflowMgr2024.h"

#include "MetaMgr2024.h"

#include "kel/database.h"
#include "kel/exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

namespace {

using routemovertest::WorkflowFixture;

const char* const kJanuary = R"({"state": 2, "from": "2024-01-01", "to": "2024-01-31"})";

class WorkflowInstanceMigrationTest : public WorkflowFixture {
protected:
    // The table migrations of the step, in its order.
    void MigrateTables()
    {
        CUpgradeWorkflowMgr2024 mgr(handler, state);
        mgr.UpgradeWFProcessInst(ClassFile("WFProcessInst"));
        mgr.UpgradeWFActivityInst(ClassFile("WFActivityInst"));
        mgr.UpgradeWFWorkitem(ClassFile("WFWorkitem"));
        mgr.UpgradeWfTransitionInst(ClassFile("WfTransitionInst"));
        mgr.UpgradeWfParticipantInst(ClassFile("WfParticipantInst"));
        mgr.UpgradeWFDynamicPerform(ClassFile("WFDynamicPerform"));
        mgr.UpgradeOpinion(ClassFile("Opinion"));
        mgr.UpgradeWFWorkitemForm(ClassFile("WFWorkitemForm"));
        mgr.UpgradeDelegateData(ClassFile("DelegateData"));
    }

    // Runs one operation of the workflow layer in a transaction of the handler context.
    void WithLayer(const std::function<void(CUpgradeDatabaseWorkflow2024&, const std::shared_ptr<CDBConnection>&,
                                            const std::string&, const std::string&)>& operation)
    {
        const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handler.GetDatabaseType());
        const auto workflow = CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(handler.GetDatabaseType(), layer);
        CTransaction transaction(handler.GetTransaction());
        ASSERT_TRUE(transaction.BeginTrans().Succeeded());
        operation(*workflow, handler.GetDatabaseConnection(), state.GetDBName(), state.GetDBUser());
        ASSERT_TRUE(transaction.CommitTrans().Succeeded());
    }
};

TEST_F(WorkflowInstanceMigrationTest, TheProcessSelectionCarriesOverToTheInstanceTablesOnly)
{
    Contexts(kJanuary);
    MigrateTables();

    // 501 finished, 502 running since January; 503 started in March, 950's
    // template and 505's link to a template instance were not migrated.
    EXPECT_EQ(Rows("SELECT * FROM U_WFProcessInst ORDER BY source_object_id"),
              (std::vector<std::string>{
                  "2466|501|workflow_process|501|proc-9101|tpl-review|tpli-9101|change|ecn",
                  "2466|502|workflow_process|502|proc-9102|tpl-review|tpli-9102|change|ecn"}));
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_process ORDER BY object_id"),
              (std::vector<std::string>{
                  "501|workflow_process|ECN-1 review|2|proc-9101|tpl-review|tpli-9101|change|ecn",
                  "502|workflow_process|ECN-2 review|1|proc-9102|tpl-review|tpli-9102|change|ecn"}));
    // 606's activity definition is not in the template instance.
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_activity ORDER BY object_id"),
              (std::vector<std::string>{"601|workflow_activity|Begin|501|proc-9101|act-9101-0|tpl-review",
                                        "602|workflow_activity|Approve|501|proc-9101|act-9101-1|tpl-review",
                                        "603|workflow_activity|Begin|502|proc-9102|act-9102-0|tpl-review"}));
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_task ORDER BY object_id"),
              (std::vector<std::string>{"701|workflow_task|Approve ECN-1|501|tpl-review|change|ecn",
                                        "702|workflow_task|Start ECN-2|502|tpl-review|change|ecn"}));
    // The transition under the template instance, its ends under the template.
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_transition"),
              (std::vector<std::string>{"801|workflow_transition|501|tr-9101-T1|act-9001-0|act-9001-1"}));
    // Dynamic performers join the participants with ids drawn above 990, the
    // largest participant id of the 2024 table (its process was not taken).
    EXPECT_EQ(Rows("SELECT object_id, performer, process_object_id, workflow_meta_activity_id FROM "
                   "t_workflow_participant ORDER BY object_id"),
              (std::vector<std::string>{"901|Jia Chen|501|act-9101-1", "902|Min Zhao|502|act-9102-0",
                                        "991|Min Zhao|501|act-9101-1", "992|Jia Chen|502|act-9102-0"}));
    EXPECT_EQ(Rows("SELECT source_object_id, object_id FROM U_WFDynamicPerform ORDER BY 1"),
              (std::vector<std::string>{"1|991", "2|992"}));

    // Opinions, forms and delegation data are not selected by process: 1102
    // belongs to 503. 1103 has a target of the class 6501; form 1302 no "Notify".
    EXPECT_EQ(Rows("SELECT object_id, content, creator_object_id, lastmodifier_object_id, handler_object_id FROM "
                   "t_opinion ORDER BY object_id"),
              (std::vector<std::string>{"1101|Approved|9007199254740991|90007|90007",
                                        "1102|Looks fine|9007199254740991|9007199254740991|9007199254740991",
                                        "1104|Started|90007|9007199254740991|9007199254740991",
                                        "1301|Review form|9007199254740991|90007|90007",
                                        // the installation's own: not touched
                                        "5000|installed|9007199254740991|9007199254740991|-"}));
    EXPECT_EQ(Rows("SELECT source_object_id, object_id FROM U_WFWorkitemForm"), (std::vector<std::string>{"1301|1301"}));

    // Two migrated templates in one text, none migrated gives null.
    std::vector<std::string> delegations = Rows("SELECT object_id, workflow_meta_template_ids FROM U_DelegateData ORDER BY 1");
    ASSERT_EQ(delegations.size(), 3u);
    EXPECT_TRUE(delegations[0] == "1601|tpl-review, tpl-simple" || delegations[0] == "1601|tpl-simple, tpl-review")
        << delegations[0];
    EXPECT_EQ(delegations[1], "1602|-");
    EXPECT_EQ(delegations[2], "1603|-");
    EXPECT_EQ(Rows("SELECT object_id, delegator FROM t_delegate_strategy ORDER BY 1"),
              (std::vector<std::string>{"1601|Jia Chen", "1602|Min Zhao", "1603|upgrade"}));

    // Kept ids: each sequence next hands out an id above the whole 2024
    // table's largest, also when that row was not taken (950, 990); one that
    // stands higher already is not moved down.
    EXPECT_EQ(NextValue("seq_id_workflow_process"), 951);
    EXPECT_EQ(NextValue("seq_id_workflow_task"), 704);
    EXPECT_EQ(NextValue("seq_id_workflow_transition"), 803);
    // Drawn on the step's connection, which keeps the rest of its cache.
    EXPECT_GT(NextValue("seq_id_workflow_participant"), 992);
    EXPECT_EQ(NextValue("seq_id_delegate_strategy"), 1604);
    EXPECT_EQ(NextValue("seq_id_opinion"), 1303);
    EXPECT_EQ(NextValue("seq_id_workflow_activity"), 5001);
}

TEST_F(WorkflowInstanceMigrationTest, TheSelectionStatesTakeTheirProcessInstances)
{
    // 501 finished in 2023, 502 running since 2024-01-15, 503 running since 2024-03-10.
    struct Case {
        const char* param;
        std::vector<std::string> processes;
    };
    const std::vector<Case> cases = {
        {R"({"state": 0, "from": "", "to": ""})", {"501", "502", "503"}},
        {R"({"state": 2, "from": "2024-01-15 09:00:00", "to": "2024-03-10 09:00:00"})", {"501", "502", "503"}},
        {R"({"state": 2, "from": "2024-01-15 09:00:01", "to": "2024-03-10"})", {"501"}},
        // An empty date counts as absent: finished ones only.
        {R"({"state": 2, "from": "", "to": "2024-12-31"})", {"501"}},
        {R"({"state": 2})", {"501"}},
        {R"({"state": 1, "from": "2024-01-01", "to": "2024-12-31"})", {"501"}},
        {R"({"state": -1})", {"501"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        db.Target().Exec("DELETE FROM U_WFProcessInst; DELETE FROM t_workflow_process");
        Contexts(c.param);
        CUpgradeWorkflowMgr2024(handler, state).UpgradeWFProcessInst(ClassFile("WFProcessInst"));
        EXPECT_EQ(Rows("SELECT object_id FROM t_workflow_process ORDER BY 1"), c.processes);
    }
}

TEST_F(WorkflowInstanceMigrationTest, ABadParameterFailsBeforeAnyRowIsKept)
{
    struct Case {
        const char* param;
        int32_t code;
        const char* text;  // what the error names
    };
    const std::vector<Case> cases = {
        {R"({"state": 2, "from": "January", "to": "2024-12-31"})", KELCode::DatabaseError, "January"},
        {R"({"from": "", "to": ""})", KELCode::JsonMemberNotExist, "state"},
        {R"({"state": "2"})", static_cast<int32_t>(0xA4C00004), "state"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        Contexts(c.param);
        std::string text;
        EXPECT_EQ(testsupport::CodeOf([&] { CUpgradeWorkflowMgr2024(handler, state).UpgradeWFProcessInst(ClassFile("WFProcessInst")); },
                                      &text),
                  c.code);
        EXPECT_NE(text.find(c.text), std::string::npos) << text;
        EXPECT_EQ(Query("SELECT 1 FROM U_WFProcessInst").size(), 0u);
        EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process").size(), 0u);
    }
}

TEST_F(WorkflowInstanceMigrationTest, ASecondRunWithAnotherSelectionChangesNothing)
{
    Contexts(kJanuary);
    MigrateTables();
    const std::vector<std::string> before = Snapshot();

    Contexts(R"({"state": 0, "from": "", "to": ""})");
    testsupport::LogCapture log;
    MigrateTables();
    EXPECT_EQ(Snapshot(), before);
    // Process instances: 5 in the 2024 table, 2 taken.
    EXPECT_TRUE(log.HasPrefix("CUpgradeDataMgr2024::LoadPropertiesByConfig",
                              "tableDataCount != middleDataCount. fromClass:WFProcessInst tableDataCount=5 "
                              "middleDataCount=2"));
}

TEST_F(WorkflowInstanceMigrationTest, AFailedMigrationKeepsNothingOfItsTableAndTheEarlierOnesStay)
{
    Contexts(kJanuary);
    CUpgradeWorkflowMgr2024 mgr(handler, state);
    mgr.UpgradeWFProcessInst(ClassFile("WFProcessInst"));
    mgr.UpgradeWFActivityInst(ClassFile("WFActivityInst"));
    db.Target().Exec("DROP SEQUENCE seq_id_workflow_task");

    EXPECT_EQ(testsupport::CodeOf([&] { mgr.UpgradeWFWorkitem(ClassFile("WFWorkitem")); }), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT 1 FROM U_WFWorkitem").size(), 0u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task").size(), 0u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process").size(), 2u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_activity").size(), 3u);

    // Once the sequence is back, the next run completes the table.
    db.Target().Exec("CREATE SEQUENCE seq_id_workflow_task");
    mgr.UpgradeWFWorkitem(ClassFile("WFWorkitem"));
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task").size(), 2u);
}

TEST_F(WorkflowInstanceMigrationTest, AnEmptyTableIsPassedOverWithoutATransactionAndRecorded)
{
    db.Legacy().Exec("DELETE FROM T_WFPROCESSINS; DELETE FROM T_OPINION");
    Contexts(kJanuary);
    testsupport::LogCapture log;
    CUpgradeWorkflowMgr2024 mgr(handler, state);
    mgr.UpgradeWFProcessInst(ClassFile("WFProcessInst"));
    mgr.UpgradeOpinion(ClassFile("Opinion"));
    // The empty table is recorded; the opinions, read under a condition, are not.
    std::vector<std::string> records;
    for (const auto& r : log.Records()) records.push_back(r.key + "|" + r.function + "|" + r.text);
    EXPECT_EQ(records, (std::vector<std::string>{"infomsg|CUpgradeDataMgr2024::LoadPropertiesByConfig|table "
                                                 "T_WFPROCESSINS is empty, skipped. fromClass:WFProcessInst"}));
    EXPECT_FALSE(Exists("u_opinion"));
    // The sequence was not touched either.
    EXPECT_EQ(NextValue("seq_id_workflow_process"), 1);
}

TEST_F(WorkflowInstanceMigrationTest, OpinionMiddleRowsDrawNewIdsWithoutKeepId)
{
    testsupport::WriteFile(ClassFile("Opinion"), R"({"from_class": "Opinion", "to_class": "opinion", "keep_id": false,
        "properties": [{"from_property": "Content", "to_property": "content", "conversion_method": "none"}]})");
    db.Target().Exec("ALTER SEQUENCE seq_id_opinion RESTART WITH 40");
    Contexts(kJanuary);
    CUpgradeWorkflowMgr2024(handler, state).UpgradeOpinion(ClassFile("Opinion"));
    EXPECT_EQ(Rows("SELECT source_object_id, object_id >= 40 AND object_id < 43 FROM U_Opinion ORDER BY 1"),
              (std::vector<std::string>{"1101|1", "1102|1", "1104|1"}));
    EXPECT_EQ(Rows("SELECT count(DISTINCT object_id) FROM t_opinion WHERE content <> 'installed'"),
              (std::vector<std::string>{"3"}));
    EXPECT_EQ(NextValue("seq_id_opinion"), 43);
}

// The opinion and link statements on the rows the table migrations leave.
TEST_F(WorkflowInstanceMigrationTest, OpinionAndLinkStatementsWriteOnePerLinkAndPair)
{
    Contexts(kJanuary);
    MigrateTables();
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(state);

    WithLayer([&](CUpgradeDatabaseWorkflow2024& w, const auto& c, const std::string& n, const std::string& u) {
        w.InsertOpinionToTargetLinkMiddleTable(meta, c, n, u);
        w.InsertProcessToOpinionFromOpinionLink(c, n, u);
    });
    // 1202 (class 6501) and 1205 (Document, no middle table) are passed over,
    // 1206 belongs to the process 503; 1207's standard part is in U_Part and
    // U_StandardPart, and recorded once.
    EXPECT_EQ(Rows("SELECT source_object_id, internal_name, roleb_object_id, roleb_internal_name FROM "
                   "U_OpinionToTargetLink ORDER BY 1"),
              (std::vector<std::string>{"1201|opinion_to_target|70011|part", "1203|opinion_to_target|70011|part",
                                        "1204|opinion_to_target|70012|part",
                                        "1207|opinion_to_target|70013|standard_part"}));
    EXPECT_EQ(Rows("SELECT count(DISTINCT object_id), min(object_id) >= 3000 FROM U_OpinionToTargetLink"),
              (std::vector<std::string>{"4|1"}));
    // One link per process and opinion: 1104 has three targets, 1101 two.
    EXPECT_EQ(Rows("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, "
                   "workflow_process_object_id, workflow_meta_process_name, workflow_meta_activity_id, "
                   "workflow_meta_activity_name, workflow_activity_object_id, workflow_task_object_id FROM "
                   "t_workflow_process_to_opinion ORDER BY rolea_object_id"),
              (std::vector<std::string>{
                  "workflow_process_to_opinion|501|workflow_process|1101|opinion|501|ECN-1 review|act-9101-1|Approve|602|701",
                  "workflow_process_to_opinion|502|workflow_process|1104|opinion|502|ECN-2 review|act-9102-0|Begin|603|702"}));

    // The forms of the work-item-to-form links: role B is the form as it was migrated.
    WithLayer([&](CUpgradeDatabaseWorkflow2024& w, const auto& c, const std::string& n, const std::string& u) {
        w.InsertProcessToOpinionFromWorkitemForm(c, n, u, " WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm) ");
    });
    EXPECT_EQ(Rows("SELECT rolea_object_id, roleb_object_id, roleb_internal_name, workflow_process_object_id, "
                   "workflow_activity_object_id, workflow_task_object_id FROM t_workflow_process_to_opinion WHERE "
                   "workflow_meta_process_name IS NULL"),
              (std::vector<std::string>{"501|1301|opinion|501|602|701"}));

    // Review objects keep their ids; a link is recorded once.
    WithLayer([&](CUpgradeDatabaseWorkflow2024& w, const auto& c, const std::string& n, const std::string& u) {
        w.InsertWFWorkitemReviewObjectLinkMiddleTable(meta, c, n, u);
    });
    EXPECT_EQ(Rows("SELECT source_object_id, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, "
                   "roleb_internal_name FROM U_WFWorkitemReviewObjectLink ORDER BY 1"),
              (std::vector<std::string>{"1501|1501|701|workflow_task|70011|part",
                                        "1503|1503|702|workflow_task|70013|standard_part"}));
    EXPECT_EQ(NextValue("seq_id_workflow_task_to_review_object"), 1504);

    // Run again (as a later run of a link step whose middle table stayed
    // empty would): no pair is linked twice.
    WithLayer([&](CUpgradeDatabaseWorkflow2024& w, const auto& c, const std::string& n, const std::string& u) {
        w.InsertProcessToOpinionFromOpinionLink(c, n, u);
        w.InsertProcessToOpinionFromWorkitemForm(c, n, u, " WHERE ROLEB_ID IN (SELECT SOURCE_OBJECT_ID FROM U_WFWorkitemForm) ");
    });
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process_to_opinion").size(), 3u);
}

TEST_F(WorkflowInstanceMigrationTest, ReviewLinksToAClassWithoutMiddleTableFail)
{
    db.Legacy().Exec("INSERT INTO T_WFWORKITEMREVIEWOBJECTLINK VALUES (2482, 1504, 2469, 701, 1003, 31, 'doc')");
    Contexts(kJanuary);
    MigrateTables();
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(state);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handler.GetDatabaseType());
    const auto workflow = CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(handler.GetDatabaseType(), layer);
    std::string text;
    EXPECT_EQ(testsupport::CodeOf([&] {
                  workflow->InsertWFWorkitemReviewObjectLinkMiddleTable(meta, handler.GetDatabaseConnection(),
                                                                       state.GetDBName(), state.GetDBUser());
              },
                                  &text),
              KELCode::DatabaseError);
    EXPECT_NE(text.find("u_document"), std::string::npos) << text;
}

// The two statements no migration calls.
TEST_F(WorkflowInstanceMigrationTest, OpinionTargetsAndProcessLinksOfMigratedProcesses)
{
    Contexts(kJanuary);
    MigrateTables();
    db.Target().Exec("INSERT INTO U_CLASS_MAPPING VALUES (2469, 'workflow_task')");
    WithLayer([&](CUpgradeDatabaseWorkflow2024& w, const auto& c, const std::string& n, const std::string& u) {
        w.InsertOpinionToTarget(c, n, u);
        w.InsertProcessToOpinion(c, n, u);
    });
    // The opinions of 501 and 502; 1102 belongs to 503.
    EXPECT_EQ(Rows("SELECT internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                   "FROM t_opinion_to_target ORDER BY rolea_object_id"),
              (std::vector<std::string>{"opinion_to_target|opinion|1101|workflow_task|701",
                                        "opinion_to_target|opinion|1103|workflow_task|701",
                                        "opinion_to_target|opinion|1104|workflow_task|702"}));
    EXPECT_EQ(Rows("SELECT internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                   "FROM t_workflow_process_to_opinion ORDER BY roleb_object_id"),
              (std::vector<std::string>{"workflow_process_to_opinion|workflow_process|501|opinion|1101",
                                        "workflow_process_to_opinion|workflow_process|501|opinion|1103",
                                        "workflow_process_to_opinion|workflow_process|502|opinion|1104"}));
    EXPECT_EQ(Rows("SELECT min(object_id) >= 3000 FROM t_opinion_to_target"), (std::vector<std::string>{"1"}));
    EXPECT_EQ(Rows("SELECT min(object_id) >= 4000 FROM t_workflow_process_to_opinion"), (std::vector<std::string>{"1"}));
}

}  // namespace
