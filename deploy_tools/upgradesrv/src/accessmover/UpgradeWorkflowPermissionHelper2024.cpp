/*
 * Links migrated workflow objects that ran under 2024 dynamic security to the global task role,
 * using INSERT ... SELECT statements on the target database. UpgradeWorkflowPermission checks the
 * process middle table and looks up the role. It then runs the process, activity and work-item
 * statements in one transaction. Each statement starts with a TaskRoleHead (sequence expression,
 * role id and role name) rendered by HeadSql. It joins a 2024 table to its middle table to reach
 * the new object, and ends with NotLinkedYet so that objects already linked for their kind are not
 * linked again.
 */
#include "UpgradeWorkflowPermissionHelper2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "LoggedFailure.h"
#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/query.h"

namespace {

const char* const kFunction = "CUpgradeWorkflowPermissionHelper2024::UpgradeWorkflowPermission";
const char* const kGlobalRoleLabel = "person_owned_roles";
constexpr int32_t kTaskRoleNotExist = static_cast<int32_t>(0xA4C0004E);

// The link table that is written and its class name; the class name also names the id sequence and
// fills internal_name.
const char* const kTable = "t_tbac_object_to_task_role";
const char* const kTableClass = "tbac_object_to_task_role";

// INSERT ... select of the fixed columns and the role, up to its name.
std::string HeadSql(const CUpgradeWorkflowPermissionHelper2024::TaskRoleHead& head, bool withActor)
{
    // The select list fills internal_name with the class name and object_id with the sequence
    // expression. Role a is the migrated object from middle table mt, and role b is the global
    // role with its name as a TextLiteral. With withActor set, the caller must append the two
    // actor columns.
    return std::string("INSERT INTO ") + kTable +
           "(internal_name,object_id,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name" +
           (withActor ? ",actor_object_id,actor_internal_name" : "") + ") select '" + kTableClass + "', " +
           head.nextValue + ", mt.object_id, mt.internal_name," + head.roleId + "," +
           CUpgradeDatabase2024::TextLiteral("'", head.roleName);
}

// The repeat guard: objects of the kind that have a row already.
std::string NotLinkedYet(const char* kind)
{
    // Makes a rerun add nothing for objects it already linked: an object is skipped when any row
    // holds it as role a under that kind, whoever the actor is.
    return std::string(" and not exists (select rolea_object_id from ") + kTable +
           " where rolea_object_id = mt.object_id and rolea_internal_name='" + kind + "')";
}

}  // namespace

CUpgradeWorkflowPermissionHelper2024::CUpgradeWorkflowPermissionHelper2024(CHandlerContext& handlerContext,
                                                                           CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeWorkflowPermissionHelper2024::CUpgradeWorkflowPermissionHelper2024(
    const CUpgradeWorkflowPermissionHelper2024& other) = default;

CUpgradeWorkflowPermissionHelper2024::~CUpgradeWorkflowPermissionHelper2024() = default;

void CUpgradeWorkflowPermissionHelper2024::UpgradeWorkflowPermission()
{
    CHandlerContext& context = GetHandlerContext();
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const auto connection = context.GetDatabaseConnection();
    const std::string processes = CUpgradeDatabase2024::GetMiddleTableName("WFProcessInst");
    // No migrated process (the workflow step not run, or no 2024 instance):
    // nothing can be under dynamic security.
    const bool exists = layer->ExistTable(connection, processes);
    // QueryCount runs only when the table exists; both the absent and the empty case end the run
    // before any transaction starts.
    if (!exists || layer->QueryCount(connection, processes) == 0) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    (exists ? "table " + processes + " is empty" : "midTable " + processes + " is not exist") +
                        ", skipped. fromClass:WFProcessInst");
        return;
    }

    // The role is looked up before the transaction begins, so a missing role fails before anything
    // has started.
    const auto role = QueryGlobalTaskRole(kGlobalRoleLabel);
    CTransaction transaction(context.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    UpgradeProcessTaskRole(role, meta, layer);
    UpgradeActivityTaskRole(role, meta, layer);
    UpgradeWorkitemTaskRole(role, meta, layer);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

std::shared_ptr<CEntity> CUpgradeWorkflowPermissionHelper2024::QueryGlobalTaskRole(const std::string& label)
{
    // Queries task_role objects whose global_flag is true and whose role_label equals the label,
    // with both clauses joined by And.
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass("task_role");
    const auto global = strategy.AllocateClauseSharedPtr();
    global->SetProperty("global_flag");
    global->SetOperator("=");
    global->SetBoolCondition(true);
    global->SetLogicalOperator("And");
    const auto labelled = strategy.AllocateClauseSharedPtr();
    labelled->SetProperty("role_label");
    labelled->SetOperator("=");
    labelled->SetCondition(label);
    labelled->SetLogicalOperator("And");
    std::vector<std::shared_ptr<CEntity>> roles;
    CSimpleQuery(GetHandlerContext()).Query(strategy, roles);
    if (roles.empty())
        FailLogged("CUpgradeWorkflowPermissionHelper2024::QueryGlobalTaskRole", "task role(" + label + ") not exist!",
                   kTaskRoleNotExist);
    // When several roles match, the first one returned is used.
    return roles.front();
}

void CUpgradeWorkflowPermissionHelper2024::UpgradeProcessTaskRole(const RolePtr& role, const MetaPtr& meta,
                                                                  const LayerPtr& layer)
{
    Execute(ProcessTaskRoleSql(Head(*layer, *role), QualifiedTable(meta, *layer, "WFProcessInst"),
                               CUpgradeDatabase2024::GetMiddleTableName("WFProcessInst")));
}

void CUpgradeWorkflowPermissionHelper2024::UpgradeActivityTaskRole(const RolePtr& role, const MetaPtr& meta,
                                                                   const LayerPtr& layer)
{
    // Activities reach their process through root_process_id, so the process table is passed as
    // well.
    Execute(ActivityTaskRoleSql(Head(*layer, *role), QualifiedTable(meta, *layer, "WFProcessInst"),
                                QualifiedTable(meta, *layer, "WFActivityInst"),
                                CUpgradeDatabase2024::GetMiddleTableName("WFActivityInst")));
}

void CUpgradeWorkflowPermissionHelper2024::UpgradeWorkitemTaskRole(const RolePtr& role, const MetaPtr& meta,
                                                                   const LayerPtr& layer)
{
    const auto dictionary = CNewMetaDictionary::Get();
    // The task and performer-link table names come from the new model's dictionary, not from the
    // 2024 one.
    const std::string taskTable = dictionary->QueryClass("workflow_task")->GetTableName();
    const std::string performerTable = dictionary->QueryLink("workflow_task_to_performer")->GetTableName();
    const TaskRoleHead head = Head(*layer, *role);
    const std::string workitems = QualifiedTable(meta, *layer, "WFWorkitem");
    const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName("WFWorkitem");
    // The performer statement takes tasks without a delegate and the delegate statement takes
    // tasks with one, so each task is linked through only one of the two.
    Execute(PerformerTaskRoleSql(head, workitems, middleTable, taskTable, performerTable));
    Execute(DelegateTaskRoleSql(head, workitems, middleTable, taskTable));
}

CUpgradeWorkflowPermissionHelper2024::TaskRoleHead CUpgradeWorkflowPermissionHelper2024::Head(
    CUpgradeDatabase2024& layer, const CEntity& role)
{
    // The sequence's next-value SQL goes into the select list as text, so the database supplies
    // each new object_id. The role id is written as a decimal number.
    return {layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(kTableClass)),
            std::to_string(role.GetObjectId()), role.GetInternalName()};
}

std::string CUpgradeWorkflowPermissionHelper2024::ProcessTaskRoleSql(const TaskRoleHead& head,
                                                                     const std::string& processTable,
                                                                     const std::string& processMiddleTable)
{
    // For process table P and middle table M this gives "... FROM P wfpt INNER JOIN M mt on object
    // and class id WHERE wfpt.dynamic_security_flag=1 and not exists (...)", so one row is
    // inserted for each dynamically secured, migrated process.
    return HeadSql(head, false) + " FROM " + processTable + " wfpt  INNER JOIN " + processMiddleTable +
           " mt on wfpt.obj_id = mt.source_object_id and wfpt.class_id = mt.source_class_id WHERE "
           "wfpt.dynamic_security_flag=1" +
           NotLinkedYet("workflow_process");
}

std::string CUpgradeWorkflowPermissionHelper2024::ActivityTaskRoleSql(const TaskRoleHead& head,
                                                                      const std::string& processTable,
                                                                      const std::string& activityTable,
                                                                      const std::string& activityMiddleTable)
{
    // Activities count by their process's dynamic security, not their own.
    return HeadSql(head, false) + " FROM " + processTable + " wfpt  INNER JOIN " + activityTable +
           " wfat on wfat.root_process_id = wfpt.obj_id INNER JOIN " + activityMiddleTable +
           " mt on wfat.obj_id = mt.source_object_id and wfat.class_id = mt.source_class_id WHERE "
           "wfpt.dynamic_security_flag=1" +
           NotLinkedYet("workflow_activity");
}

std::string CUpgradeWorkflowPermissionHelper2024::PerformerTaskRoleSql(const TaskRoleHead& head,
                                                                       const std::string& workitemTable,
                                                                       const std::string& workitemMiddleTable,
                                                                       const std::string& taskTable,
                                                                       const std::string& performerTable)
{
    // The join chain runs from work item to middle table, to the new task, to its performer links.
    // The actor is the link's role b, so a task with several links selects one row per link. Only
    // work items with state 2, receive_state 1 and dynamic_security_flag 1 are taken.
    return HeadSql(head, true) + ",wftpl.roleb_object_id,wftpl.roleb_internal_name FROM " + workitemTable +
           " wftt  INNER JOIN " + workitemMiddleTable +
           " mt on wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER JOIN " + taskTable +
           " wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  INNER JOIN " +
           performerTable +
           " wftpl on wft.object_id = wftpl.rolea_object_id and wft.internal_name = wftpl.rolea_internal_name  WHERE "
           "wftt.state = 2 and wftt.receive_state = 1 and wftt.dynamic_security_flag = 1 and "
           "wft.delegate_object_id = 0" +
           NotLinkedYet("workflow_task");
}

std::string CUpgradeWorkflowPermissionHelper2024::DelegateTaskRoleSql(const TaskRoleHead& head,
                                                                      const std::string& workitemTable,
                                                                      const std::string& workitemMiddleTable,
                                                                      const std::string& taskTable)
{
    // The actor is the task's delegate, with the literal 'person' as its internal name; the
    // work-item filter is the same as in the performer statement.
    return HeadSql(head, true) + ",wft.delegate_object_id,'person' FROM " + workitemTable + " wftt  INNER JOIN " +
           workitemMiddleTable +
           " mt on wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER JOIN " + taskTable +
           " wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  WHERE wftt.state = 2 and "
           "wftt.receive_state = 1 and wftt.dynamic_security_flag = 1 and wft.delegate_object_id > 0" +
           NotLinkedYet("workflow_task");
}

std::string CUpgradeWorkflowPermissionHelper2024::QualifiedTable(const MetaPtr& meta, CUpgradeDatabase2024& layer,
                                                                 const char* className)
{
    // The 2024 class's table name, qualified with the migration state's database name and user.
    return layer.GetQualifiedTableName(GetMigrationState().GetDBName(), GetMigrationState().GetDBUser(),
                                       meta->GetClass(className)->GetTableName());
}

void CUpgradeWorkflowPermissionHelper2024::Execute(const std::string& sql)
{
    // Each statement gets its own wrapper on the handler context's connection, and no result is
    // read back.
    CDatabaseWrapper db(GetHandlerContext().GetDatabaseConnection());
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}
