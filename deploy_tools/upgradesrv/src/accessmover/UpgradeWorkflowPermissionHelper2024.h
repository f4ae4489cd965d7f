#pragma once
// The work of the workflow task-role step: set-based INSERT ... SELECT
// statements on the new database that join the 2024 workflow tables (by
// qualified name), the workflow instance middle tables ("U_WFProcessInst",
// "U_WFActivityInst", "U_WFWorkitem") and the new workflow tables, and write
// "t_tbac_object_to_task_role" rows with the global task role as role B.
// Objects that have a row of their kind already get none, so a run can be
// repeated.
//
//   CUpgradeWorkflowPermissionHelper2024(handlerContext, migrationState).UpgradeWorkflowPermission();
#include "SupportUpgradeHandler.h"

#include <memory>
#include <string>

class CEntity;
class CMetaDictionary2024;
class CUpgradeDatabase2024;

class CUpgradeWorkflowPermissionHelper2024 : public CSupportUpgradeHandler {
public:
    CUpgradeWorkflowPermissionHelper2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeWorkflowPermissionHelper2024(const CUpgradeWorkflowPermissionHelper2024& other);
    ~CUpgradeWorkflowPermissionHelper2024() override;

    // Nothing but an "infomsg" record when "U_WFProcessInst" is missing or
    // empty; otherwise the three kinds in one transaction of the handler
    // context.
    void UpgradeWorkflowPermission();
    // The first "task_role" with "global_flag" true and this "role_label";
    // none: an "errormsg" record and CKELException 0xA4C0004E.
    std::shared_ptr<CEntity> QueryGlobalTaskRole(const std::string& label);

    using RolePtr = std::shared_ptr<CEntity>;
    using MetaPtr = std::shared_ptr<CMetaDictionary2024>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;
    void UpgradeProcessTaskRole(const RolePtr& role, const MetaPtr& meta, const LayerPtr& layer);
    void UpgradeActivityTaskRole(const RolePtr& role, const MetaPtr& meta, const LayerPtr& layer);
    void UpgradeWorkitemTaskRole(const RolePtr& role, const MetaPtr& meta, const LayerPtr& layer);

    // What every statement starts with: the new rows' sequence expression and
    // the global task role.
    struct TaskRoleHead {
        std::string nextValue;
        std::string roleId;
        std::string roleName;
    };
    static TaskRoleHead Head(CUpgradeDatabase2024& layer, const CEntity& role);
    // The statements; the 2024 tables qualified, the middle and new tables as named.
    static std::string ProcessTaskRoleSql(const TaskRoleHead& head, const std::string& processTable,
                                          const std::string& processMiddleTable);
    static std::string ActivityTaskRoleSql(const TaskRoleHead& head, const std::string& processTable,
                                           const std::string& activityTable, const std::string& activityMiddleTable);
    static std::string PerformerTaskRoleSql(const TaskRoleHead& head, const std::string& workitemTable,
                                            const std::string& workitemMiddleTable, const std::string& taskTable,
                                            const std::string& performerTable);
    static std::string DelegateTaskRoleSql(const TaskRoleHead& head, const std::string& workitemTable,
                                           const std::string& workitemMiddleTable, const std::string& taskTable);

private:
    // The 2024 table of a class as a statement on the new database names it.
    std::string QualifiedTable(const MetaPtr& meta, CUpgradeDatabase2024& layer, const char* className);
    void Execute(const std::string& sql);
};
