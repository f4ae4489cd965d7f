// The workflow task-role permissions of the permission step end to end
// through the strategy runner, on the workflow instances that the fixture's
// workflow instance step left (processes 1 and 2, activities 11 and 12, work
// items 21 to 26; see the fixture's README).
#include "AccessFixture.h"

#include "kel/log.h"
#include "kel/string.h"

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

const char* const kInvoke = "CUpgradePermissionStrategy2024::Invoke";

class WorkflowPermissionStrategyTest : public accessmovertest::AccessFixture {
protected:
    Rows Links()
    {
        return Query("SELECT internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, "
                     "actor_object_id, actor_internal_name FROM t_tbac_object_to_task_role "
                     "ORDER BY rolea_object_id, actor_object_id");
    }
    // The time records of the strategy, each checked for its form.
    static size_t Ticks(const LogCapture& log)
    {
        const std::string prefix = "Upgrade workflow permission. time(second):";
        size_t count = 0;
        for (const auto& r : log.WithKey("tickmsg")) {
            if (r.function != kInvoke) continue;
            EXPECT_EQ(r.level, KELLogLevel::Error);
            EXPECT_EQ(r.text.rfind(prefix, 0), 0u) << r.text;
            EXPECT_TRUE(CStringHelper::IsDigital(r.text.substr(prefix.size()))) << r.text;
            ++count;
        }
        return count;
    }

    const Rows kLinks = {
        // Process 2 is not under dynamic security, process 3 not migrated.
        {"tbac_object_to_task_role", "101", "workflow_process", "41", "task_role", std::nullopt, std::nullopt},
        // Activity 12 belongs to process 2; activity 13 is not migrated.
        {"tbac_object_to_task_role", "111", "workflow_activity", "41", "task_role", std::nullopt, std::nullopt},
        // A task per performer; a delegated task only for its delegate.
        {"tbac_object_to_task_role", "121", "workflow_task", "41", "task_role", "11", "person"},
        {"tbac_object_to_task_role", "121", "workflow_task", "41", "task_role", "31", "role"},
        {"tbac_object_to_task_role", "122", "workflow_task", "41", "task_role", "7001", "person"},
    };
};

TEST_F(WorkflowPermissionStrategyTest, MigratedObjectsUnderDynamicSecurityGetTheGlobalTaskRoleOnce)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(Links(), kLinks);
    EXPECT_EQ(Query("SELECT count(DISTINCT object_id), min(object_id) FROM t_tbac_object_to_task_role"),
              (Rows{{"5", "1"}}));
    EXPECT_EQ(Ticks(log), 1u);

    ASSERT_EQ(InvokePermission(), 200);
    EXPECT_EQ(Links(), kLinks);
}

TEST_F(WorkflowPermissionStrategyTest, WithoutTheGlobalTaskRoleNothingIsWritten)
{
    db.Target().Exec("UPDATE t_task_role SET role_label = 'others' WHERE global_flag <> 0");
    LogCapture log;
    EXPECT_EQ(InvokePermission(), static_cast<int32_t>(0xA4C0004E));
    EXPECT_TRUE(log.Has("CUpgradeWorkflowPermissionHelper2024::QueryGlobalTaskRole",
                        "task role(person_owned_roles) not exist!<hr=0xA4C0004E>"));
    EXPECT_TRUE(Links().empty());
    EXPECT_EQ(Ticks(log), 0u);
}

TEST_F(WorkflowPermissionStrategyTest, BeforeTheWorkflowStepNothingIsDoneAndAFailedStatementKeepsNothing)
{
    struct Case {
        const char* what;
        const char* prepare;
        const char* undo;
        int32_t code;
        const char* info;  // what the strategy says it passed over
    };
    const Case cases[] = {
        {"no process middle table", "ALTER TABLE u_wfprocessinst RENAME TO u_wfprocessinst_later",
         "ALTER TABLE u_wfprocessinst_later RENAME TO u_wfprocessinst", 200,
         "midTable U_WFProcessInst is not exist, skipped. fromClass:WFProcessInst"},
        {"an empty one", "CREATE TABLE u_wfprocessinst_all AS TABLE u_wfprocessinst; DELETE FROM u_wfprocessinst",
         "INSERT INTO u_wfprocessinst SELECT * FROM u_wfprocessinst_all; DROP TABLE u_wfprocessinst_all", 200,
         "table U_WFProcessInst is empty, skipped. fromClass:WFProcessInst"},
        // The processes' rows go with the failed activities.
        {"no activity middle table", "ALTER TABLE u_wfactivityinst RENAME TO u_wfactivityinst_later",
         "ALTER TABLE u_wfactivityinst_later RENAME TO u_wfactivityinst", KELCode::DatabaseError, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        db.Target().Exec(c.prepare);
        LogCapture log;
        EXPECT_EQ(InvokePermission(), c.code);
        EXPECT_TRUE(Links().empty());
        EXPECT_EQ(Ticks(log), c.code == 200 ? 1u : 0u);
        std::vector<std::string> info;
        for (const auto& r : log.WithKey("infomsg"))
            if (r.function == "CUpgradeWorkflowPermissionHelper2024::UpgradeWorkflowPermission") info.push_back(r.text);
        EXPECT_EQ(info, c.info ? std::vector<std::string>{c.info} : std::vector<std::string>{});
        db.Target().Exec(c.undo);
    }
    ASSERT_EQ(InvokePermission(), 200);
    EXPECT_EQ(Links(), kLinks);
}

}  // namespace
