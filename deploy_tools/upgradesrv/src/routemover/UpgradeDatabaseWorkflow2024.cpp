/*
 * The class builds and runs the statements that move 2024 workflow runtime data into middle
 * tables, which map each 2024 object by source class and object id to a new internal name and
 * object id, and into link tables. The SQL dialect comes from the shared layer m_layer: qualified
 * table names, next-value expressions, counts and sequence resets. Later fills join the middle
 * tables of earlier ones, so U_WFProcessInst must be filled before the activity, work item,
 * transition, participant and opinion statements that need it. Process-based methods read the
 * process selection from the parameter passed to SetUpgradeParam. Most fills keep the 2024 obj_id
 * as object_id and then move the sequence above the largest one. The other statements draw new ids
 * from sequences.
 */
#include "UpgradeDatabaseWorkflow2024.h"

#include "ProcessSelection.h"
#include "UpgradeDatabase2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"

#include "kel/database.h"
#include "kel/json.h"
#include "kel/sqlidentifier.h"

#include <algorithm>

namespace {

// The joins that translate a 2024 process instance's definitions: its
// template (2463), and the template instance (2464) that runs it, found
// through the template-to-process link (role B 2466).
const char* const kTemplateJoin =
    " INNER JOIN U_WORKFLOW_META_TEMPLATE UWMT ON UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463";
// The join refers to the aliases T and REL_WF, so it must follow the template-to-process link's
// join. It has no leading blank, so the text before it must end in one.
const char* const kProcessDefinitionJoin =
    "INNER JOIN U_WORKFLOW_META_PROCESS UWMP ON UWMP.Source_Object_Id =   REL_WF.ROLEA_ID and UWMP.Source_Class_Id =  "
    "2464 and UWMP.SOURCE_WORKFLOW_META_PROCESS_ID = T.Process_Def_Id";

// The condition of the process selection, placed behind the template-to-process
// link's ON condition or a WHERE condition (whose text ends in a blank).
std::string SelectionCondition(const CProcessSelection& selection)
{
    // State 0 adds no condition, so every process is taken. State 2 keeps processes in state 2.
    // With a date range, it also keeps processes in other states created between the two bound
    // dates. Any other state keeps only state 2, in text without a leading blank.
    if (selection.GetState() == 0) return std::string();
    if (selection.GetState() == 2) {
        if (selection.HasDateRange()) return " and ((T.state!=2 and (T.creationdate between ? and ?)) or (T.state=2)) ";
        return " and T.state=2 ";
    }
    return "and T.state=2 ";
}

// The participant-like statements (participants, dynamic performers): the
// activity definition under the template instance, the process in the
// selection. `processColumn` names the 2024 process instance.
std::string ParticipantJoins(const std::string& linkTable, const std::string& processColumn)
{
    // The link's role B (class 2466) is matched to the row's process column, and its role A (class
    // 2464) to the template instance. T must have process_def_id and activity_def_id for the
    // activity match. The final join keeps only rows whose process is in U_WFPROCESSINST.
    return " INNER JOIN " + linkTable + " REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T." +
           processColumn +
           " AND REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = "
           "REL_WF.ROLEA_ID  AND UWMA.Source_Class_Id = 2464  AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID =T.process_def_id"
           "  AND UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id INNER JOIN U_WFPROCESSINST UWPT ON "
           "UWPT.SOURCE_OBJECT_ID = T." +
           processColumn;
}

// A 2024 link whose role B two classes' middle tables hold (a class and its
// parent share a 2024 table) would be recorded twice, and refused by the
// middle table's key: only the first statement records it.
std::string NotRecordedYet(const std::string& middleTable)
{
    // The check compares only SOURCE_OBJECT_ID with the link's obj_id. Once one role-B statement
    // has recorded a link, every later statement skips that link.
    return " WHERE NOT EXISTS (SELECT 1 FROM " + middleTable + " D WHERE D.SOURCE_OBJECT_ID = T.OBJ_ID)";
}

// The (process, opinion) pairs already linked by an earlier run: a link step
// whose middle table stays empty runs again, and must not link them twice.
std::string NotLinkedYet(const std::string& process, const std::string& opinion)
{
    // Both arguments are SQL expressions spliced into the text, such as "T.wfprocess_object_id".
    // The check matches only the two role object ids.
    return "NOT EXISTS (SELECT 1 FROM t_workflow_process_to_opinion E WHERE E.rolea_object_id = " + process +
           " AND E.roleb_object_id = " + opinion + ")";
}

// These role-B class ids are the ones InsertOpinionToTargetLinkMiddleTable passes over.
constexpr uint32_t kSkippedTargetClasses[] = {6501, 6503};

}  // namespace

// The layer is shared, and every statement's dialect comes from it.
CUpgradeDatabaseWorkflow2024::CUpgradeDatabaseWorkflow2024(const std::shared_ptr<CUpgradeDatabase2024>& layer)
    : m_layer(layer)
{
}

CUpgradeDatabaseWorkflow2024::~CUpgradeDatabaseWorkflow2024() = default;

// Each selection-based method reads the parameter again when it is called. A parameter set later
// therefore affects only later calls.
void CUpgradeDatabaseWorkflow2024::SetUpgradeParam(const std::shared_ptr<CJsonObject>& param)
{
    m_param = param;
}

std::shared_ptr<CJsonObject> CUpgradeDatabaseWorkflow2024::GetUpgradeParam() const
{
    return m_param;
}

std::string CUpgradeDatabaseWorkflow2024::Qualified(const std::string& dbName, const std::string& dbUser,
                                                    const std::string& table) const
{
    return m_layer->GetQualifiedTableName(dbName, dbUser, table);
}

// NextId returns SQL text, not a value. Placed in a SELECT list, it draws one new id for each
// inserted row.
std::string CUpgradeDatabaseWorkflow2024::NextId(const std::string& internalName) const
{
    return m_layer->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(internalName));
}

// The sequence is reset from the largest obj_id of the whole 2024 table, not only of the rows
// copied. Ids drawn later then stay clear of every kept 2024 id.
void CUpgradeDatabaseWorkflow2024::RebaseSequence(const ConnectionPtr& connection, const std::string& internalName,
                                                  const std::string& qualifiedTable) const
{
    m_layer->ResetSequence(connection, CUpgradeDatabase2024::GetSequenceName(internalName),
                           m_layer->QueryFieldMaxValue(connection, qualifiedTable, "obj_id"));
}

// Execute runs the statement without binding anything, so it suits only statements without
// placeholders.
void CUpgradeDatabaseWorkflow2024::Execute(const ConnectionPtr& connection, const std::string& sql)
{
    CDatabaseWrapper db(connection);
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

void CUpgradeDatabaseWorkflow2024::InsertWFProcessInstMiddleTable(const ConnectionPtr& connection,
                                                                  const std::string& dbName, const std::string& dbUser)
{
    // The selection condition is added to the inner join's ON condition, where it filters
    // processes as a WHERE condition would. Processes whose template has no
    // U_WORKFLOW_META_TEMPLATE row, or that lack a link or a process definition, are dropped by
    // the inner joins.
    const CProcessSelection selection = CProcessSelection::Read(m_param);
    const std::string processes = Qualified(dbName, dbUser, "T_WFProcessIns");
    CDatabaseWrapper db(connection);
    db.InitializeSQL(
        "INSERT INTO U_WFProcessInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
        "Workflow_Meta_Process_Id, workflow_meta_template_id, workflow_meta_template_instance_id, "
        "workflow_meta_template_classification, workflow_meta_template_use_type) SELECT T.CLASS_ID, T.OBJ_ID, "
        "'workflow_process', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMT.WORKFLOW_META_TEMPLATE_ID, UWMP "
        ".WORKFLOW_META_TEMPLATE_ID, UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE "
        "FROM " +
        processes + " T" + kTemplateJoin + " INNER JOIN " + Qualified(dbName, dbUser, "T_WFTemplateProcess") +
        " REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.OBJ_ID " + SelectionCondition(selection) +
        kProcessDefinitionJoin);
    // The dates are bound after the statement is prepared and before it runs, filling the two
    // placeholders of the date-range condition.
    if (selection.HasDateRange()) selection.BindDates(db);
    db.ExecuteSQL();
    // Process instances keep their 2024 ids, so the workflow_process sequence is moved above the
    // table's largest obj_id.
    RebaseSequence(connection, "workflow_process", processes);
}

int64_t CUpgradeDatabaseWorkflow2024::CountSelectedProcesses(const ConnectionPtr& connection, const std::string& dbName,
                                                             const std::string& dbUser) const
{
    const CProcessSelection selection = CProcessSelection::Read(m_param);
    CDatabaseWrapper db(connection);
    // "WHERE 1 = 1 " ends in a blank and gives the selection condition, which starts with "and", a
    // clause to extend. With state 0, the count covers every process.
    db.InitializeSQL("SELECT COUNT(*) FROM " + Qualified(dbName, dbUser, "T_WFProcessIns") + " T WHERE 1 = 1 " +
                     SelectionCondition(selection));
    if (selection.HasDateRange()) selection.BindDates(db);
    CRecordsetWrapper rows(db.ExecuteSQLResult());
    // An empty result counts as 0.
    return rows.IsEof() ? 0 : rows.GetInt64FieldByIndex(0);
}

std::vector<std::pair<int64_t, int64_t>> CUpgradeDatabaseWorkflow2024::QueryProcessesOfUnmigratedTemplates(
    const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser) const
{
    const CProcessSelection selection = CProcessSelection::Read(m_param);
    CDatabaseWrapper db(connection);
    // The statement lists the selected processes whose template has no row in
    // U_WORKFLOW_META_TEMPLATE, which the process fill's template join leaves out. Processes
    // without a template are not listed. Rows are ordered by template and then process, as
    // (process id, template id) pairs.
    db.InitializeSQL("SELECT T.OBJ_ID, T.Template_Id FROM " + Qualified(dbName, dbUser, "T_WFProcessIns") +
                     " T WHERE T.Template_Id IS NOT NULL AND NOT EXISTS (SELECT 1 FROM U_WORKFLOW_META_TEMPLATE UWMT "
                     "WHERE UWMT.Source_Object_Id = T.Template_Id  and UWMT.Source_Class_Id = 2463) " +
                     SelectionCondition(selection) + " ORDER BY T.Template_Id, T.OBJ_ID");
    if (selection.HasDateRange()) selection.BindDates(db);
    std::vector<std::pair<int64_t, int64_t>> processes;
    CRecordsetWrapper rows(db.ExecuteSQLResult());
    for (; !rows.IsEof(); rows.MoveNext())
        processes.emplace_back(rows.GetInt64FieldByIndex(0), rows.GetInt64FieldByIndex(1));
    return processes;
}

void CUpgradeDatabaseWorkflow2024::InsertWFActivityInstMiddleTable(const ConnectionPtr& connection,
                                                                   const std::string& dbName,
                                                                   const std::string& dbUser)
{
    // The join with U_WFProcessInst takes only activities of migrated processes, so the process
    // fill must come first. Activities keep their 2024 ids.
    const std::string activities = Qualified(dbName, dbUser, "T_WFActivityInst");
    Execute(connection,
            "INSERT INTO U_WFActivityInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_process_id, workflow_meta_activity_id, workflow_meta_template_id) SELECT T.CLASS_ID, "
            "T.OBJ_ID, 'workflow_activity', T.OBJ_ID, UWMP.Workflow_Meta_Process_Id, UWMA.workflow_meta_activity_id, "
            "UWMT.WORKFLOW_META_TEMPLATE_ID FROM " +
                activities +
                " T INNER JOIN U_WFProcessInst UWFWP ON T.process_id = UWFWP.SOURCE_OBJECT_ID INNER JOIN " +
                Qualified(dbName, dbUser, "T_WFTemplateProcess") +
                " REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466  and REL_WF.RoleB_Id = T.Process_ID " +
                kProcessDefinitionJoin +
                " INNER JOIN U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.Source_Object_Id = REL_WF.ROLEA_ID  and "
                "UWMA.Source_Class_Id = 2464   AND UWMA.SOURCE_WORKFLOW_META_PROCESS_ID = T.process_def_id   AND "
                "UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = T.activity_def_id" +
                kTemplateJoin);
    RebaseSequence(connection, "workflow_activity", activities);
}

void CUpgradeDatabaseWorkflow2024::InsertWFWorkitemMiddleTable(const ConnectionPtr& connection,
                                                               const std::string& dbName, const std::string& dbUser)
{
    // kTemplateJoin matches the work item's own Template_Id. The join on ROOT_PROCESS_ID drops
    // work items whose root process was not migrated.
    const std::string workitems = Qualified(dbName, dbUser, "T_WFWorkitem");
    // Work items follow their root process instance.
    Execute(connection,
            "INSERT INTO U_WFWorkitem (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_template_id, workflow_meta_task_classification, workflow_meta_task_use_type) SELECT "
            "T.CLASS_ID, T.OBJ_ID, 'workflow_task', T.OBJ_ID, UWMT.WORKFLOW_META_TEMPLATE_ID, "
            "UWMT.Workflow_Meta_Template_Classification, UWMT.WORKFLOW_META_TEMPLATE_USE_TYPE FROM " +
                workitems + " T" + kTemplateJoin +
                " INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.ROOT_PROCESS_ID");
    // Work items keep their 2024 ids, so the workflow_task sequence is rebased.
    RebaseSequence(connection, "workflow_task", workitems);
}

void CUpgradeDatabaseWorkflow2024::InsertWfTransitionInstMiddleTable(const ConnectionPtr& connection,
                                                                     const std::string& dbName,
                                                                     const std::string& dbUser)
{
    // activity builds one alias's join. For example, activity("UWFROM", "from_activity_def_id")
    // matches UWFROM's activity id to T.from_activity_def_id under the process's template and
    // definition.
    const std::string transitions = Qualified(dbName, dbUser, "T_WfTransitionInst");
    // The transition is found under the template instance, its two
    // activities under the template of the process instance.
    auto activity = [](const char* alias, const char* end) {
        return std::string(" INNER JOIN U_WORKFLOW_META_ACTIVITY ") + alias + " ON " + alias +
               ".Source_Object_Id = WFPI.Template_Id  AND " + alias + ".Source_Class_Id = 2463  AND " + alias +
               ".SOURCE_WORKFLOW_META_PROCESS_ID =WFPI.process_def_id  AND " + alias +
               ".SOURCE_WORKFLOW_META_ACTIVITY_ID = T." + end;
    };
    Execute(connection,
            "INSERT INTO U_WfTransitionInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_transition_id, workflow_from_meta_activity_id, workflow_to_meta_activity_id) SELECT "
            "T.CLASS_ID, T.OBJ_ID, 'workflow_transition', T.OBJ_ID, UWMT. WORKFLOW_META_TRANSITION_ID, "
            "UWFROM.Workflow_Meta_ACTIVITY_ID, UWTO.Workflow_Meta_ACTIVITY_ID FROM " +
                transitions + " T INNER JOIN " + Qualified(dbName, dbUser, "T_WFProcessIns") +
                " WFPI ON T.process_id = WFPI.OBJ_ID INNER JOIN " + Qualified(dbName, dbUser, "T_WFTemplateProcess") +
                " REL_WF ON REL_WF.ROLEB_CLASS_ID = 2466   AND REL_WF.ROLEB_ID = T.process_id AND "
                "REL_WF.ROLEA_CLASS_ID = 2464 INNER JOIN U_WORKFLOW_META_TRANSITION UWMT ON UWMT.Source_Object_Id = "
                "REL_WF.ROLEA_ID  AND UWMT.Source_Class_Id= 2464  AND UWMT.SOURCE_WORKFLOW_META_PROCESS_ID = "
                "WFPI.process_def_id  AND UWMT.SOURCE_WORKFLOW_META_TRANSITION_ID = T.transition_def_id" +
                activity("UWFROM", "from_activity_def_id") + activity("UWTO", "to_activity_def_id") +
                " INNER JOIN U_WFPROCESSINST UWPT ON UWPT.SOURCE_OBJECT_ID = T.PROCESS_ID");
    // Transitions keep their 2024 ids, so the sequence is rebased after the fill.
    RebaseSequence(connection, "workflow_transition", transitions);
}

void CUpgradeDatabaseWorkflow2024::InsertWfParticipantInstMiddleTable(const ConnectionPtr& connection,
                                                                      const std::string& dbName,
                                                                      const std::string& dbUser)
{
    const std::string participants = Qualified(dbName, dbUser, "T_WfParticipantInst");
    Execute(connection,
            "INSERT INTO U_WfParticipantInst (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, "
            "'workflow_participant', T.OBJ_ID, UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM " +
                participants + " T" + ParticipantJoins(Qualified(dbName, dbUser, "T_WFTemplateProcess"), "PROCESS_ID"));
    // Participants keep their 2024 ids, and the rebase moves the workflow_participant sequence
    // above them. The dynamic performer fill draws from that sequence, so it must run after this
    // method.
    RebaseSequence(connection, "workflow_participant", participants);
}

void CUpgradeDatabaseWorkflow2024::InsertWFDynamicPerformMiddleTable(const ConnectionPtr& connection,
                                                                     const std::string& dbName,
                                                                     const std::string& dbUser)
{
    // Dynamic performers become participants; their ids are drawn from the
    // sequence the participant fill moved above the kept participant ids.
    Execute(connection,
            "INSERT INTO U_WFDynamicPerform (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_process_id, workflow_meta_activity_id) SELECT T.CLASS_ID, T.OBJ_ID, "
            "'workflow_participant', " +
                NextId("workflow_participant") +
                ", UWMA.WORKFLOW_META_PROCESS_ID, UWMA.WORKFLOW_META_ACTIVITY_ID FROM " +
                Qualified(dbName, dbUser, "T_WFDynamicPerform") + " T" +
                ParticipantJoins(Qualified(dbName, dbUser, "T_WFTemplateProcess"), "process_ins_id"));
}

void CUpgradeDatabaseWorkflow2024::InsertOpinionToTarget(const ConnectionPtr& connection, const std::string& dbName,
                                                         const std::string& dbUser)
{
    // Role B takes its internal name from the class mapping of the opinion's source class, and its
    // object id is the 2024 source object id unchanged. Only opinions of migrated processes are
    // linked, each with a newly drawn id.
    Execute(connection,
            "INSERT INTO T_opinion_to_target (internal_name, object_id, rolea_internal_name, rolea_object_id, "
            "roleb_internal_name, roleb_object_id) SELECT 'opinion_to_target', " +
                NextId("opinion_to_target") +
                ", 'opinion', T.OBJ_ID, UCM.internal_name, T.source_object_id FROM " +
                Qualified(dbName, dbUser, "T_Opinion") +
                " T INNER JOIN U_CLASS_MAPPING UCM ON UCM.SOURCE_CLASS_ID = T.source_class_id INNER JOIN "
                "U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID");
}

void CUpgradeDatabaseWorkflow2024::InsertProcessToOpinion(const ConnectionPtr& connection, const std::string& dbName,
                                                          const std::string& dbUser)
{
    // Both role ids are the 2024 ids of the process and the opinion. Only opinions whose process
    // is in U_WFPROCESSINST are linked.
    Execute(connection,
            "INSERT INTO T_workflow_process_to_opinion (internal_name, object_id, rolea_internal_name, "
            "rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'workflow_process_to_opinion', " +
                NextId("workflow_process_to_opinion") + ", 'workflow_process', T.wfprocess_object_id, 'opinion', T.OBJ_ID FROM " +
                Qualified(dbName, dbUser, "T_Opinion") +
                " T INNER JOIN U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID");
}

void CUpgradeDatabaseWorkflow2024::WriteDelegateData(const ConnectionPtr& connection, const std::string& dbName,
                                                     const std::string& dbUser, const std::string& aggregateHead,
                                                     const std::string& aggregateTail)
{
    // The statement selects from the 2024 delegations without a join, so each of them gets a row.
    // aggregateHead must open a scalar subquery that aggregates the matching UWMT template ids,
    // and aggregateTail must close it, because the fixed text between them is that subquery's FROM
    // and WHERE.
    const std::string delegations = Qualified(dbName, dbUser, "T_DelegateData");
    Execute(connection,
            "INSERT INTO U_DelegateData (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
            "workflow_meta_template_ids) SELECT T.CLASS_ID, T.OBJ_ID, 'delegate_strategy', T.OBJ_ID, " +
                aggregateHead +
                " FROM U_WORKFLOW_META_TEMPLATE UWMT WHERE UWMT.Source_Class_Id = 2463 AND UWMT.Source_Object_Id IN "
                "(SELECT ROLEB_ID from " +
                Qualified(dbName, dbUser, "T_DelegateDataWFTemplate") +
                " REL where REL.ROLEA_CLASS_ID = T.CLASS_ID AND REL.ROLEA_ID = T.Obj_Id  AND REL.Roleb_Class_Id = "
                "2463)" +
                aggregateTail + " FROM " + delegations + " T");
    // The records keep their 2024 ids: a later new record must not draw one.
    RebaseSequence(connection, "delegate_strategy", delegations);
}

std::vector<std::string> CUpgradeDatabaseWorkflow2024::RoleBMiddleTables(
    const Meta2024Ptr& meta, const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
    const std::string& linkTable, const std::vector<uint32_t>& skipped, bool onlyExisting) const
{
    // The layer lists the link table's distinct role-B class ids. Listed skipped ids are passed
    // over, and each remaining class's middle-table name comes from its 2024 internal name. The
    // name goes through CSqlIdentifier::Check before it is spliced into SQL. With onlyExisting,
    // tables that do not exist are dropped.
    std::vector<uint32_t> classIds;
    m_layer->GetDistinctClassIDs(connection, dbName, dbUser, linkTable, "roleB_class_id", classIds);
    std::vector<std::string> tables;
    for (uint32_t classId : classIds) {
        if (std::find(skipped.begin(), skipped.end(), classId) != skipped.end()) continue;
        const std::string table =
            CSqlIdentifier::Check(CUpgradeDatabase2024::GetMiddleTableName(meta->GetClass(classId)->GetInternalName()));
        if (onlyExisting && !m_layer->ExistTable(connection, table)) continue;
        tables.push_back(table);
    }
    return tables;
}

void CUpgradeDatabaseWorkflow2024::InsertOpinionToTargetLinkMiddleTable(const Meta2024Ptr& meta,
                                                                        const ConnectionPtr& connection,
                                                                        const std::string& dbName,
                                                                        const std::string& dbUser)
{
    // One statement runs per role-B middle table. The ids of all of them come from the
    // opinion_to_target sequence.
    const std::vector<std::string> roleB =
        RoleBMiddleTables(meta, connection, dbName, dbUser, "T_OpinionToTargetLink",
                          {std::begin(kSkippedTargetClasses), std::end(kSkippedTargetClasses)}, true);
    // A link table without any usable role-B class writes nothing.
    if (roleB.empty()) return;
    // The next-value text is built once but evaluated per row inside each statement.
    const std::string objectId = NextId("opinion_to_target");
    const std::string links = Qualified(dbName, dbUser, "T_OpinionToTargetLink");
    for (const std::string& middleTable : roleB)
        Execute(connection,
                "INSERT INTO U_OpinionToTargetLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, object_id, "
                "roleb_object_id, roleb_internal_name) SELECT T.CLASS_ID, T.OBJ_ID, 'opinion_to_target', " +
                    objectId + ", UBM.OBJECT_ID, UBM.internal_name FROM " + links + " T INNER JOIN " + middleTable +
                    " UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id INNER JOIN "
                    "U_WFPROCESSINST UWPT ON T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID" +
                    NotRecordedYet("U_OpinionToTargetLink"));
}

void CUpgradeDatabaseWorkflow2024::InsertProcessToOpinionFromOpinionLink(const ConnectionPtr& connection,
                                                                         const std::string& dbName,
                                                                         const std::string& dbUser)
{
    // The opinion's own activity definition column is used to find the activity.
    WriteProcessToOpinionFromOpinionLink(connection, dbName, dbUser, "TOPN.wfactivity_def_id");
}

// activityDefinition is spliced as SQL text, so it must name a column of the joined aliases, such
// as TOPN's. The NotLinkedYet check runs inside P, so pairs linked by an earlier run are dropped
// before any id is drawn.
void CUpgradeDatabaseWorkflow2024::WriteProcessToOpinionFromOpinionLink(const ConnectionPtr& connection,
                                                                        const std::string& dbName,
                                                                        const std::string& dbUser,
                                                                        const std::string& activityDefinition)
{
    // An opinion with several targets has several 2024 links but one process:
    // the pairs are made distinct first, and the ids drawn over them (no
    // server draws a sequence beside a DISTINCT).
    Execute(connection,
            "INSERT INTO t_workflow_process_to_opinion (internal_name, object_id, roleA_object_id, "
            "roleA_internal_name, roleB_object_id, roleB_internal_name, workflow_process_object_id, "
            "workflow_meta_process_name, workflow_meta_activity_id, workflow_meta_activity_name, "
            "workflow_activity_object_id, workflow_task_object_id) SELECT 'workflow_process_to_opinion', " +
                NextId("workflow_process_to_opinion") +
                ", P.wfprocess_object_id, 'workflow_process', P.opinion_object_id, 'opinion', P.wfprocess_object_id, "
                "P.process_name, P.workflow_meta_activity_id, P.activity_name, P.wfactivity_object_id, "
                "P.task_object_id FROM (SELECT DISTINCT T.wfprocess_object_id, UOPN.OBJECT_ID AS opinion_object_id, "
                "TWFP.name AS process_name, UWMA.workflow_meta_activity_id, TWAI.name AS activity_name, "
                "TOPN.wfactivity_object_id, TOPN.source_object_id AS task_object_id FROM " +
                Qualified(dbName, dbUser, "T_OpinionToTargetLink") +
                " T INNER JOIN U_Opinion UOPN ON UOPN.SOURCE_CLASS_ID = 1050   AND UOPN.SOURCE_OBJECT_ID = T.roleA_id "
                "INNER JOIN " +
                Qualified(dbName, dbUser, "T_opinion") + " TOPN ON TOPN.OBJ_ID = T.roleA_id INNER JOIN " +
                Qualified(dbName, dbUser, "T_WFProcessIns") +
                " TWFP ON TWFP.OBJ_ID = T.wfprocess_object_id INNER JOIN " +
                Qualified(dbName, dbUser, "T_WFTemplateProcess") +
                " TWTP on TWTP.roleB_id = T.wfprocess_object_id  AND TWTP.Roleb_Class_Id = 2466 INNER JOIN "
                "U_WORKFLOW_META_ACTIVITY UWMA ON UWMA.source_class_id=2464  AND UWMA.source_object_id = TWTP.rolea_id"
                "  AND UWMA.Source_Workflow_Meta_Process_Id = TWFP.Process_Def_Id  AND "
                "UWMA.SOURCE_WORKFLOW_META_ACTIVITY_ID = " +
                activityDefinition + " INNER JOIN " + Qualified(dbName, dbUser, "T_WFActivityInst") +
                " TWAI on TWAI.obj_id = TOPN.wfactivity_object_id INNER JOIN U_WFPROCESSINST UWPT ON "
                "T.wfprocess_object_id = UWPT.SOURCE_OBJECT_ID WHERE " +
                NotLinkedYet("T.wfprocess_object_id", "UOPN.OBJECT_ID") + ") P");
}

void CUpgradeDatabaseWorkflow2024::InsertWFWorkitemReviewObjectLinkMiddleTable(const Meta2024Ptr& meta,
                                                                               const ConnectionPtr& connection,
                                                                               const std::string& dbName,
                                                                               const std::string& dbUser)
{
    // A role-B class without a middle table is not passed over: its
    // statement fails, and with it the whole migration.
    const std::vector<std::string> roleB =
        RoleBMiddleTables(meta, connection, dbName, dbUser, "T_WFWorkitemReviewObjectLink", {}, false);
    // A link table without role-B classes writes nothing.
    if (roleB.empty()) return;
    const std::string links = Qualified(dbName, dbUser, "T_WFWorkitemReviewObjectLink");
    for (const std::string& middleTable : roleB)
        Execute(connection,
                "INSERT INTO U_WFWorkitemReviewObjectLink (SOURCE_CLASS_ID, SOURCE_OBJECT_ID, internal_name, "
                "object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) SELECT "
                "T.CLASS_ID, T.OBJ_ID, 'workflow_task_to_review_object', T.OBJ_ID, UAM.OBJECT_ID, UAM.internal_name, "
                "UBM.OBJECT_ID, UBM.internal_name FROM " +
                    links +
                    " T INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = T.roleA_class_id   AND "
                    "UAM.SOURCE_OBJECT_ID = T.roleA_id INNER JOIN " +
                    middleTable +
                    " UBM ON UBM.SOURCE_CLASS_ID = T.roleB_class_id   AND UBM.SOURCE_OBJECT_ID = T.roleB_id" +
                    NotRecordedYet("U_WFWorkitemReviewObjectLink"));
    // The links keep their 2024 ids, so the sequence is moved above the largest of them.
    RebaseSequence(connection, "workflow_task_to_review_object", links);
}

// whereSql is spliced right after the subquery's FROM, so it must be empty or a whole WHERE clause
// over the 2024 work-item-to-form links. Role A is the work item's root process, and pairs already
// linked are skipped.
void CUpgradeDatabaseWorkflow2024::InsertProcessToOpinionFromWorkitemForm(const ConnectionPtr& connection,
                                                                          const std::string& dbName,
                                                                          const std::string& dbUser,
                                                                          const std::string& whereSql)
{
    // Role B is the form as the work-item form migration made it (forms become
    // rows of the new opinion class).
    Execute(connection,
            "INSERT INTO t_workflow_process_to_opinion (object_id, internal_name, rolea_object_id, "
            "rolea_internal_name, roleb_object_id, roleb_internal_name, workflow_process_object_id, "
            "workflow_activity_object_id, workflow_task_object_id) SELECT " +
                NextId("workflow_process_to_opinion") +
                ", 'workflow_process_to_opinion', TWF.root_process_id, 'workflow_process', UFM.OBJECT_ID, "
                "UFM.internal_name, TWF.process_id, TWF.activity_id, REL.roleA_ID FROM (SELECT * FROM " +
                Qualified(dbName, dbUser, "T_WFWorkitemToForm") + "  " + whereSql +
                " ) REL INNER JOIN U_WFWorkitem UAM ON UAM.SOURCE_CLASS_ID = REL.roleA_class_id   AND "
                "UAM.SOURCE_OBJECT_ID = REL.roleA_id INNER JOIN U_WFWorkitemForm UFM ON UFM.SOURCE_CLASS_ID = "
                "REL.roleB_class_id AND UFM.SOURCE_OBJECT_ID = REL.roleB_id INNER JOIN " +
                Qualified(dbName, dbUser, "T_WFWorkitem") + " TWF ON TWF.OBJ_ID = REL.roleA_id WHERE " +
                NotLinkedYet("TWF.root_process_id", "UFM.OBJECT_ID"));
}
