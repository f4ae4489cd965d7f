// The step "UpgradeWorkflow" through the strategy runner, as the panel starts
// it, on the PostgreSQL installation of tests/fixtures/workflow: the fixed
// migrations, the class-to-link and work-item-to-form links, the generic
// passes, a second run, and failures that end the step.
#include "WorkflowFixture.h"

#include "QueryWorkflowTemplateStrategy2024.h"
#include "UpgradeWorkflowMgr2024.h"
#include "UpgradeWorkflowStrategy2024.h"

#include "UpgradeStrategy.h"

#include "kel/exception.h"
#include "kel/json.h"

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

using routemovertest::WorkflowFixture;

const char* const kInvoke = "CUpgradeWorkflowStrategy2024::Invoke";
const char* const kJanuary = R"({"state": 2, "from": "2024-01-01", "to": "2024-01-31"})";
constexpr int32_t kDataError = static_cast<int32_t>(0xA4C0002E);
const std::string kUnmigrated = "the workflow template of a selected process instance is not in "
                                "U_WORKFLOW_META_TEMPLATE, run the workflow-template step first: ";

class WorkflowStepTest : public WorkflowFixture {
protected:
    void SetUp() override
    {
        WorkflowFixture::SetUp();
        param = R"({"state": 0, "from": "", "to": ""})";
        // The workflow-template step has migrated every template a process runs on.
        MigrateLostTemplate();
    }
};

// The fixture as it is: the template 9003 of the process 950 was not migrated.
using WorkflowSelectionTest = WorkflowFixture;

TEST_F(WorkflowStepTest, TheStepMigratesInstancesLinksAndTheOtherMappingFiles)
{
    // A class file of another extension, listed before the fixed rows: the
    // generic pass takes it after them, when "U_WFProcessInst" holds the
    // selected process instances and it has nothing left to do.
    testsupport::WriteFile(VersionFile("workflow/class/0_processes.txt"),
                           testsupport::ReadFile(ClassFile("WFProcessInst")));
    std::string result;
    ASSERT_EQ(InvokeStep("UpgradeWorkflow", &result), 200) << result;
    // No result: the runner's object has no member for the step.
    EXPECT_EQ(result.find("UpgradeWorkflow"), std::string::npos) << result;

    EXPECT_EQ(Rows("SELECT source_object_id FROM U_WFProcessInst ORDER BY 1"),
              (std::vector<std::string>{"501", "502", "503", "950"}));
    // The process 503 is selected now: its opinion 1102's link to part 12 is taken.
    EXPECT_EQ(Rows("SELECT rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, "
                   "process_object_id FROM t_opinion_to_target ORDER BY rolea_object_id, roleb_object_id"),
              (std::vector<std::string>{"1101|opinion|70011|part|501", "1102|opinion|70012|part|503",
                                        "1104|opinion|70011|part|502", "1104|opinion|70012|part|502",
                                        "1104|opinion|70013|standard_part|502"}));
    EXPECT_EQ(Rows("SELECT count(*), min(object_id) >= 3000 FROM t_opinion_to_target"),
              (std::vector<std::string>{"5|1"}));
    EXPECT_EQ(Rows("SELECT object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, "
                   "roleb_internal_name, note FROM t_workflow_task_to_review_object ORDER BY 1"),
              (std::vector<std::string>{"1501|workflow_task_to_review_object|701|workflow_task|70011|part|drawing",
                                        "1502|workflow_task_to_review_object|703|workflow_task|70012|part|other",
                                        "1503|workflow_task_to_review_object|702|workflow_task|70013|standard_part|standard"}));
    // The links of the forms the form migration took (1301; 1302 has no "Notify").
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_task_to_form ORDER BY 1"),
              (std::vector<std::string>{"1401|workflow_task_to_form|701|workflow_task|1301|opinion",
                                        "1403|workflow_task_to_form|703|workflow_task|1301|opinion"}));
    EXPECT_EQ(Rows("SELECT rolea_object_id, roleb_object_id, workflow_meta_activity_id, workflow_meta_activity_name, "
                   "workflow_task_object_id FROM t_workflow_process_to_opinion ORDER BY 1, 2"),
              (std::vector<std::string>{"501|1101|act-9101-1|Approve|701", "501|1301|-|-|701",
                                        "502|1104|act-9102-0|Begin|702", "503|1102|act-9201-0|Begin|703",
                                        "503|1301|-|-|703"}));
    // The generic passes: the associated object class, the further class file
    // and the further link file.
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_associated_class"),
              (std::vector<std::string>{"1701|workflow_associated_class|1001"}));
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_process_note"), (std::vector<std::string>{"1801|workflow_process_note|Urgent"}));
    EXPECT_EQ(Rows("SELECT * FROM t_workflow_process_to_object ORDER BY 1"),
              (std::vector<std::string>{"1901|workflow_process_to_object|501|workflow_process|70011|part|affected",
                                        "1902|workflow_process_to_object|503|workflow_process|70012|part|affected"}));
}

TEST_F(WorkflowStepTest, ASecondRunChangesNothingAndNotesTheCountsItFinds)
{
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    const std::vector<std::string> before = Snapshot();

    testsupport::LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    EXPECT_EQ(Snapshot(), before);
    // Five of the seven opinion links were taken.
    std::vector<std::string> notes;
    for (const auto& r : log.WithKey("infomsg"))
        if (r.function == "CUpgradeWorkflowMgr2024::LoadPropertiesClass2LinkByConfig") {
            notes.push_back(r.text);
            EXPECT_EQ(r.level, 20000);
        }
    EXPECT_EQ(notes, (std::vector<std::string>{"tableDataCount != middleDataCount. fromClass:OpinionToTargetLink "
                                               "tableDataCount=7 middleDataCount=5"}));
}

TEST_F(WorkflowStepTest, AFolderThatCannotBeListedFailsTheStepBeforeAnyTableChanges)
{
    for (const char* folder : {"workflow/link", "workflow/class"}) {
        SCOPED_TRACE(folder);
        std::filesystem::rename(Version() / folder, Version() / "moved");
        testsupport::LogCapture log;
        EXPECT_EQ(InvokeStep("UpgradeWorkflow"), KELCode::FileError);
        const std::string path = VersionFile(folder);
        EXPECT_TRUE(log.Has("CUpgradeWorkflowStrategy2024::Invoke",
                            "CFileHelper::GetFilesOfDir path:" + path + KELHrText(KELCode::FileError)));
        EXPECT_EQ(Query("SELECT 1 FROM U_WFProcessInst").size(), 0u);
        EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process").size(), 0u);
        std::filesystem::rename(Version() / "moved", Version() / folder);
    }
}

TEST_F(WorkflowStepTest, AFailedLinkMigrationKeepsNothingOfItAndTheNextRunCompletesIt)
{
    // The review links' sequence restart fails after their rows went in.
    db.Target().Exec("ALTER SEQUENCE seq_id_workflow_task_to_review_object RENAME TO moved_sequence");
    EXPECT_EQ(InvokeStep("UpgradeWorkflow"), KELCode::DatabaseError);
    EXPECT_EQ(Query("SELECT 1 FROM U_WFWorkitemReviewObjectLink").size(), 0u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_review_object").size(), 0u);
    // What ran before stays; what follows did not run.
    EXPECT_EQ(Query("SELECT 1 FROM t_opinion_to_target").size(), 5u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task").size(), 3u);
    EXPECT_FALSE(Exists("u_wfworkitemtoform"));
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process_note").size(), 0u);

    db.Target().Exec("ALTER SEQUENCE moved_sequence RENAME TO seq_id_workflow_task_to_review_object");
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_review_object").size(), 3u);
    EXPECT_EQ(Query("SELECT 1 FROM t_opinion_to_target").size(), 5u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_form").size(), 2u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process_note").size(), 1u);
}

TEST_F(WorkflowStepTest, TheWorkItemFormLinksWaitForTheFormMiddleTable)
{
    Contexts(param);
    CUpgradeWorkflowMgr2024 mgr(handler, state);
    // Without "U_WFWorkitemForm" the mapping file is not even read.
    mgr.UpgradeWFWorkitemToForm(VersionFile("workflow/link/missing.json"));
    EXPECT_FALSE(Exists("u_wfworkitemtoform"));

    // With the form taken but no work item migrated yet, the link middle
    // table is made and stays empty; a later run copies.
    mgr.UpgradeWFWorkitemForm(ClassFile("WFWorkitemForm"));
    mgr.UpgradeWFWorkitemToForm(LinkFile("WFWorkitemToForm"));
    EXPECT_TRUE(Exists("u_wfworkitemtoform"));
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_form").size(), 0u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process_to_opinion").size(), 0u);

    mgr.UpgradeWFProcessInst(ClassFile("WFProcessInst"));
    mgr.UpgradeWFWorkitem(ClassFile("WFWorkitem"));
    mgr.UpgradeWFWorkitemToForm(LinkFile("WFWorkitemToForm"));
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_form").size(), 2u);
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_process_to_opinion").size(), 2u);
}

TEST_F(WorkflowStepTest, AClassToLinkMappingIsReadAsTheLinkItNames)
{
    // The 2024 rows must be there to get as far as the file's contents.
    Contexts(param);
    struct Case {
        const char* label;
        std::string file;
        int32_t code;
        std::string text;
    };
    const std::string head = R"({"from_class": "WFWorkitemReviewObjectLink", "to_class": )";
    const std::vector<Case> cases = {
        {"no properties", head + R"("workflow_task_to_review_object"})", KELCode::JsonMemberNotExist,
         "json member [properties] not exist!"},
        {"properties not a list", head + R"("workflow_task_to_review_object", "properties": "x"})",
         static_cast<int32_t>(0xA4C00004), "json member [properties] is not Array!"},
        {"an item not an object", head + R"("workflow_task_to_review_object", "properties": [1]})",
         static_cast<int32_t>(0xA4C00004), "json member [properties] is not Array Object!"},
        // "to_class" must be a link of the new model.
        {"a class", head + R"("workflow_task", "properties": []})", static_cast<int32_t>(0xA4C00051), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        testsupport::WriteFile(ClassFile("WFWorkitemReviewObjectLink"), c.file);
        testsupport::LogCapture log;
        std::string text;
        EXPECT_EQ(testsupport::CodeOf([&] {
                      CUpgradeWorkflowMgr2024(handler, state).UpgradeWFWorkitemReviewObjectLink(
                          ClassFile("WFWorkitemReviewObjectLink"));
                  },
                                      &text),
                  c.code);
        if (!c.text.empty()) {
            EXPECT_EQ(text, c.text);
            EXPECT_TRUE(log.WithKey("errormsg").empty());
        }
    }
    // A null list is an empty one: the rows are copied with their identity only.
    db.Target().Exec("INSERT INTO U_WFWorkitem VALUES (2469, 701, 'workflow_task', 701, NULL, NULL, NULL)");
    testsupport::WriteFile(ClassFile("WFWorkitemReviewObjectLink"),
                           head + R"("workflow_task_to_review_object", "properties": null})");
    CUpgradeWorkflowMgr2024(handler, state).UpgradeWFWorkitemReviewObjectLink(ClassFile("WFWorkitemReviewObjectLink"));
    EXPECT_EQ(Rows("SELECT object_id, internal_name, rolea_object_id, note FROM t_workflow_task_to_review_object"),
              (std::vector<std::string>{"1501|workflow_task_to_review_object|-|-"}));
}

TEST_F(WorkflowSelectionTest, ProcessesOfAnUnmigratedTemplateFailTheStepBeforeAnyWrite)
{
    // 949 runs since June 2024 on a template the template step has not seen either.
    db.Legacy().Exec("INSERT INTO T_WFPROCESSINS VALUES (2466, 949, 'New review', 1, '2024-06-01 09:00:00', 9004, "
                     "'WP_NEW')");
    const std::vector<std::string> untouched = Snapshot();
    struct Case {
        const char* param;
        std::string named;
    };
    const std::vector<Case> cases = {
        {R"({"state": 0, "from": "", "to": ""})", "process 950 template 9003, process 949 template 9004"},
        // 950 finished: every selection takes it; 949 runs outside the range.
        {kJanuary, "process 950 template 9003"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.param);
        param = c.param;
        testsupport::LogCapture log;
        EXPECT_EQ(InvokeStep("UpgradeWorkflow"), kDataError);
        EXPECT_TRUE(log.Has(kInvoke, kUnmigrated + c.named + KELHrText(kDataError)));
        EXPECT_EQ(Snapshot(), untouched);
    }

    // Once the template step has migrated 9003, 950 moves with its activity and participant.
    MigrateLostTemplate();
    param = kJanuary;
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    EXPECT_EQ(Rows("SELECT object_id, workflow_meta_template_id FROM t_workflow_process ORDER BY 1"),
              (std::vector<std::string>{"501|tpl-review", "502|tpl-review", "950|tpl-lost"}));
    EXPECT_EQ(Rows("SELECT object_id, workflow_meta_activity_id FROM t_workflow_activity WHERE process_object_id = 950"),
              (std::vector<std::string>{"605|act-9103-0"}));
    EXPECT_EQ(Rows("SELECT object_id FROM t_workflow_participant WHERE process_object_id = 950"),
              (std::vector<std::string>{"990"}));

    // A wider selection still takes 949: it fails and changes nothing.
    const std::vector<std::string> migrated = Snapshot();
    param = R"({"state": 0, "from": "", "to": ""})";
    testsupport::LogCapture log;
    EXPECT_EQ(InvokeStep("UpgradeWorkflow"), kDataError);
    EXPECT_TRUE(log.Has(kInvoke, kUnmigrated + "process 949 template 9004" + KELHrText(kDataError)));
    EXPECT_EQ(Snapshot(), migrated);
}

TEST_F(WorkflowSelectionTest, ASelectionThatTakesNoProcessIsNotedAndALaterOneMovesItsProcesses)
{
    // Every process instance running: a selection of the finished ones takes none.
    db.Legacy().Exec("UPDATE T_WFPROCESSINS SET state = 1");
    param = R"({"state": 1, "from": "", "to": ""})";
    testsupport::LogCapture log;
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    std::vector<std::string> notes;
    for (const auto& r : log.WithKey("infomsg"))
        if (r.function == kInvoke) notes.push_back(r.text);
    EXPECT_EQ(notes, (std::vector<std::string>{"table T_WFProcessIns has no process instance the selection takes, "
                                               "skipped. fromClass:WFProcessInst param:" +
                                               std::string(R"({"state":1,"from":"","to":""})")}));
    EXPECT_TRUE(log.WithKey("errormsg").empty());
    for (const char* table : {"U_WFProcessInst", "U_WFActivityInst", "U_WFWorkitem", "U_WfTransitionInst",
                              "U_WfParticipantInst", "U_WFDynamicPerform", "t_workflow_process", "t_workflow_activity",
                              "t_workflow_task", "t_workflow_transition", "t_workflow_participant",
                              "t_opinion_to_target", "t_workflow_process_to_opinion"}) {
        SCOPED_TRACE(table);
        EXPECT_EQ(Query(std::string("SELECT 1 FROM ") + table).size(), 0u);
    }
    // Delegation data does not follow the processes: it moves all the same.
    EXPECT_EQ(Query("SELECT 1 FROM t_delegate_strategy").size(), 3u);

    // January's selection takes 502, running since the 15th.
    param = kJanuary;
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    EXPECT_EQ(Rows("SELECT object_id FROM t_workflow_process"), (std::vector<std::string>{"502"}));
    EXPECT_EQ(Rows("SELECT object_id FROM t_workflow_activity"), (std::vector<std::string>{"603"}));
}

TEST_F(WorkflowSelectionTest, WithoutWorkflowDataBothStepsSucceedTwiceChangingNothingAndALaterRunMovesTheRows)
{
    EmptyLegacy();
    const std::vector<std::string> before = Snapshot();
    const std::string sequences = "SELECT sequencename, last_value FROM pg_sequences ORDER BY 1";
    const std::vector<std::string> drawn = Rows(sequences);
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        testsupport::LogCapture log;
        std::string result;
        ASSERT_EQ(InvokeStep("UpgradeWorkflow", &result), 200) << result;
        EXPECT_EQ(result.find("UpgradeWorkflow"), std::string::npos) << result;
        ASSERT_EQ(InvokeStep("QueryWorkflowTemplate", &result), 200) << result;
        EXPECT_EQ(result.find("QueryWorkflowTemplate"), std::string::npos) << result;
        EXPECT_TRUE(log.HasPrefix(kInvoke, "table T_WFProcessIns has no process instance the selection takes, skipped."));
        EXPECT_TRUE(log.WithKey("errormsg").empty());
        EXPECT_EQ(Snapshot(), before);
        EXPECT_EQ(Rows(sequences), drawn);
    }

    RefillLegacy();
    MigrateLostTemplate();
    ASSERT_EQ(InvokeStep("UpgradeWorkflow"), 200);
    EXPECT_EQ(Rows("SELECT object_id FROM t_workflow_process ORDER BY 1"),
              (std::vector<std::string>{"501", "502", "503", "950"}));
    EXPECT_EQ(Query("SELECT 1 FROM t_workflow_task_to_form").size(), 2u);
}

TEST(WorkflowStrategyRegistration, TheLibraryRegistersItsTwoStrategiesByNameInAnyLetterCase)
{
    void* library = dlopen((std::string(UPGRADE_BINARY_DIR) + "/bin/libroutemover.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    auto create = reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(library, kCreateReflectionClassObjectExport));
    ASSERT_NE(create, nullptr);
    for (const char* name : {"CUpgradeWorkflowStrategy2024", "cupgradeworkflowstrategy2024"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_NE(dynamic_cast<CUpgradeWorkflowStrategy2024*>(strategy.get()), nullptr);
    }
    for (const char* name : {"CQueryWorkflowTemplateStrategy2024", "CQUERYWORKFLOWTEMPLATESTRATEGY2024"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_NE(dynamic_cast<CQueryWorkflowTemplateStrategy2024*>(strategy.get()), nullptr);
    }
    // Only its own: not coremover's, whose library it links.
    for (const char* name : {"CUpgradeDataStrategy2024", "CUpgradeWorkflowMgr2024", ""}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CUpgradeStrategy> strategy(create(name));
        EXPECT_EQ(strategy, nullptr);
    }
    dlclose(library);
}

}  // namespace
