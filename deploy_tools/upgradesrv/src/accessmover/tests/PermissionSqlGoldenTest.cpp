// Golden texts of the permission step's statements for SQL Server and Oracle,
// which cannot run here, beside the PostgreSQL ones: the two copies of the
// class permission rules (run on a recording connection) and the four
// workflow task-role statements.
#include "UpgradeClsPermRuleStrategy2024.h"
#include "UpgradeWorkflowPermissionHelper2024.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "testsupport/StatementGolden.h"

#include "kel/database_recording.h"
#include "kel/entity.h"

#include <gtest/gtest.h>

namespace {

using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;
using Helper = CUpgradeWorkflowPermissionHelper2024;

// The two using-declarations make the base's rule methods public so the test can call them through
// the class name, with no instance. No members or state are added.
class RulePeer : public CUpgradeClsPermRuleStrategy2024 {
public:
    using CUpgradeClsPermRuleStrategy2024::InsertMiddleTable;
    using CUpgradeClsPermRuleStrategy2024::UpgradeClsPermRule;
};

// Gives, for one database type, a map from label to SQL text. The two rule texts come from running
// the rule methods against a recording connection and reading back what was recorded, in order.
// The four workflow texts, and the quoted-role text, are returned directly by the helper's string
// builders. The map's keys must match the labels used in the golden entries below.
std::map<std::string, std::string> Statements(DBType type)
{
    const auto connection = CRecordingConnection::Create(type);
    // The layer supplies the dialect-specific pieces that the goldens show. Sequences appear as
    // "next value for seq", "seq.nextval" or "nextval('seq')". Table names are qualified as
    // PLM2024.dbo.NAME on SQL Server and as plmuser.NAME on Oracle and PostgreSQL.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // This call must come first: its statement is read back as text 0. The rule statement that
    // follows joins against the middle table this statement fills.
    RulePeer::InsertMiddleTable(connection, layer, "PLM2024", "plmuser", "T_CLASSEXPINDEXSET", "class_permission_rule",
                                "U_ClassExpIndexSet");
    // The target name is passed in lower case and appears verbatim after INSERT INTO in the
    // golden. This statement is read back as text 1.
    RulePeer::UpgradeClsPermRule(connection, layer, "PLM2024", "plmuser", "T_CLASSEXPINDEXSET",
                                 "t_class_permission_rule", "U_ClassExpIndexSet");
    // The texts are taken after both rule calls. If fewer than two were recorded, the at() calls
    // below throw std::out_of_range. If either method recorded an extra statement, the indices
    // would shift to the wrong text.
    const auto texts = connection->Texts();

    // This role's name and id reach every workflow statement as the literals ,41,'task_role' after
    // the migrated object's id and internal name.
    CEntity role;
    role.SetInternalName("task_role");
    role.SetObjectId(41);
    // One head, built from the layer and the role, is shared by all four builders, so they all
    // carry the same role literals and the same sequence syntax.
    const Helper::TaskRoleHead head = Helper::Head(*layer, role);
    // Qualifies workflow tables the same way as the rule statements. For example, T_WFPROCESSINS
    // becomes PLM2024.dbo.T_WFPROCESSINS on SQL Server and plmuser.T_WFPROCESSINS on Oracle.
    const auto table = [&](const char* name) { return layer->GetQualifiedTableName("PLM2024", "plmuser", name); };
    std::map<std::string, std::string> out = {
        {"rule middle table", texts.at(0)},
        {"rules", texts.at(1)},
        {"processes", Helper::ProcessTaskRoleSql(head, table("T_WFPROCESSINS"), "U_WFProcessInst")},
        {"activities", Helper::ActivityTaskRoleSql(head, table("T_WFPROCESSINS"), table("T_WFACTIVITYINST"),
                                                   "U_WFActivityInst")},
        {"performers", Helper::PerformerTaskRoleSql(head, table("T_WFWORKITEM"), "U_WFWorkitem", "t_workflow_task",
                                                    "t_workflow_task_to_performer")},
        {"delegates", Helper::DelegateTaskRoleSql(head, table("T_WFWORKITEM"), "U_WFWorkitem", "t_workflow_task")},
    };
    // A quote in the role's name stays inside its literal.
    CEntity quoted;
    // The golden expects 'o''role': the quote is doubled, as standard SQL requires inside a string
    // literal.
    quoted.SetInternalName("o'role");
    // A negative id is written unquoted, exactly as given, and shows up as ,-7, in the statement.
    quoted.SetObjectId(-7);
    // The bare names "p" and "m" show that the builder inserts the table names it receives
    // verbatim, without qualifying them, as in "FROM p wfpt INNER JOIN m mt".
    out["quoted role"] = Helper::ProcessTaskRoleSql(Helper::Head(*layer, quoted), "p", "m");
    return out;
}

// Each golden entry names a database type, a key of the map that Statements returns, and the exact
// text it must equal. Doubled spaces, such as "internal_name  FROM", are part of that text.
TEST(PermissionSqlGolden, StatementsOfEachDatabase)
{
    // This is the shared prefix of the process and activity statements: six target columns, then a
    // select that starts with the literal link name. The database-specific sequence expression
    // follows it.
    const std::string insertHead =
        "INSERT INTO t_tbac_object_to_task_role(internal_name,object_id,rolea_object_id,rolea_internal_name,"
        "roleb_object_id,roleb_internal_name) select 'tbac_object_to_task_role', ";
    // The performer and delegate statements also fill actor_object_id and actor_internal_name.
    // Performers take them from the performer link's roleb columns. Delegates take
    // delegate_object_id and the literal 'person'.
    const std::string insertActorHead =
        "INSERT INTO t_tbac_object_to_task_role(internal_name,object_id,rolea_object_id,rolea_internal_name,"
        "roleb_object_id,roleb_internal_name,actor_object_id,actor_internal_name) select 'tbac_object_to_task_role', ";
    // Each workflow statement links only rows whose source object has dynamic_security_flag=1. Its
    // not exists guard on rolea_object_id and rolea_internal_name makes a rerun add nothing for
    // objects already linked. Performer rows require wft.delegate_object_id = 0 and delegate rows
    // require > 0, so a task gets one kind of link or the other, never both. Work items are taken
    // only when state = 2 and receive_state = 1.
    coremovertest::ExpectStatements(
        Statements,
        {
            {SQLServer, "rule middle table",
             "INSERT INTO U_ClassExpIndexSet (source_secu_class_id, source_property_filter_index, internal_name, "
             "object_id, rbac_meta_internal_name) SELECT a.secu_class_id, a.property_filter_index, "
             "N'class_permission_rule', next value for seq_id_class_permission_rule, b.internal_name  FROM "
             "PLM2024.dbo.T_CLASSEXPINDEXSET a INNER JOIN U_CLASS_MAPPING b on a.secu_class_id = b.SOURCE_CLASS_ID"},
            {Oracle, "rule middle table",
             "INSERT INTO U_ClassExpIndexSet (source_secu_class_id, source_property_filter_index, internal_name, "
             "object_id, rbac_meta_internal_name) SELECT a.secu_class_id, a.property_filter_index, "
             "N'class_permission_rule', seq_id_class_permission_rule.nextval, b.internal_name  FROM "
             "plmuser.T_CLASSEXPINDEXSET a INNER JOIN U_CLASS_MAPPING b on a.secu_class_id = b.SOURCE_CLASS_ID"},
            {PG, "rule middle table",
             "INSERT INTO U_ClassExpIndexSet (source_secu_class_id, source_property_filter_index, internal_name, "
             "object_id, rbac_meta_internal_name) SELECT a.secu_class_id, a.property_filter_index, "
             "N'class_permission_rule', nextval('seq_id_class_permission_rule'), b.internal_name  FROM "
             "plmuser.T_CLASSEXPINDEXSET a INNER JOIN U_CLASS_MAPPING b on a.secu_class_id = b.SOURCE_CLASS_ID"},
            {SQLServer, "rules",
             "INSERT INTO t_class_permission_rule(object_id, internal_name, rbac_meta_internal_name, "
             "permission_rule_expression) SELECT object_id, internal_name, rbac_meta_internal_name, "
             "property_filter_expression  FROM PLM2024.dbo.T_CLASSEXPINDEXSET f INNER JOIN U_ClassExpIndexSet m ON "
             "f.secu_class_id=m.source_secu_class_id AND f.property_filter_index=m.source_property_filter_index"},
            {Oracle, "rules",
             "INSERT INTO t_class_permission_rule(object_id, internal_name, rbac_meta_internal_name, "
             "permission_rule_expression) SELECT object_id, internal_name, rbac_meta_internal_name, "
             "property_filter_expression  FROM plmuser.T_CLASSEXPINDEXSET f INNER JOIN U_ClassExpIndexSet m ON "
             "f.secu_class_id=m.source_secu_class_id AND f.property_filter_index=m.source_property_filter_index"},
            {SQLServer, "processes",
             insertHead +
                 "next value for seq_id_tbac_object_to_task_role, mt.object_id, mt.internal_name,41,'task_role' FROM "
                 "PLM2024.dbo.T_WFPROCESSINS wfpt  INNER JOIN U_WFProcessInst mt on wfpt.obj_id = mt.source_object_id "
                 "and wfpt.class_id = mt.source_class_id WHERE wfpt.dynamic_security_flag=1 and not exists (select "
                 "rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_process')"},
            {Oracle, "processes",
             insertHead +
                 "seq_id_tbac_object_to_task_role.nextval, mt.object_id, mt.internal_name,41,'task_role' FROM "
                 "plmuser.T_WFPROCESSINS wfpt  INNER JOIN U_WFProcessInst mt on wfpt.obj_id = mt.source_object_id "
                 "and wfpt.class_id = mt.source_class_id WHERE wfpt.dynamic_security_flag=1 and not exists (select "
                 "rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_process')"},
            {PG, "processes",
             insertHead +
                 "nextval('seq_id_tbac_object_to_task_role'), mt.object_id, mt.internal_name,41,'task_role' FROM "
                 "plmuser.T_WFPROCESSINS wfpt  INNER JOIN U_WFProcessInst mt on wfpt.obj_id = mt.source_object_id "
                 "and wfpt.class_id = mt.source_class_id WHERE wfpt.dynamic_security_flag=1 and not exists (select "
                 "rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_process')"},
            {SQLServer, "activities",
             insertHead +
                 "next value for seq_id_tbac_object_to_task_role, mt.object_id, mt.internal_name,41,'task_role' FROM "
                 "PLM2024.dbo.T_WFPROCESSINS wfpt  INNER JOIN PLM2024.dbo.T_WFACTIVITYINST wfat on "
                 "wfat.root_process_id = wfpt.obj_id INNER JOIN U_WFActivityInst mt on wfat.obj_id = "
                 "mt.source_object_id and wfat.class_id = mt.source_class_id WHERE wfpt.dynamic_security_flag=1 and "
                 "not exists (select rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = "
                 "mt.object_id and rolea_internal_name='workflow_activity')"},
            {Oracle, "activities",
             insertHead +
                 "seq_id_tbac_object_to_task_role.nextval, mt.object_id, mt.internal_name,41,'task_role' FROM "
                 "plmuser.T_WFPROCESSINS wfpt  INNER JOIN plmuser.T_WFACTIVITYINST wfat on wfat.root_process_id = "
                 "wfpt.obj_id INNER JOIN U_WFActivityInst mt on wfat.obj_id = mt.source_object_id and wfat.class_id = "
                 "mt.source_class_id WHERE wfpt.dynamic_security_flag=1 and not exists (select rolea_object_id from "
                 "t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_activity')"},
            {SQLServer, "performers",
             insertActorHead +
                 "next value for seq_id_tbac_object_to_task_role, mt.object_id, mt.internal_name,41,'task_role',"
                 "wftpl.roleb_object_id,wftpl.roleb_internal_name FROM PLM2024.dbo.T_WFWORKITEM wftt  INNER JOIN "
                 "U_WFWorkitem mt on wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER "
                 "JOIN t_workflow_task wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  "
                 "INNER JOIN t_workflow_task_to_performer wftpl on wft.object_id = wftpl.rolea_object_id and "
                 "wft.internal_name = wftpl.rolea_internal_name  WHERE wftt.state = 2 and wftt.receive_state = 1 and "
                 "wftt.dynamic_security_flag = 1 and wft.delegate_object_id = 0 and not exists (select "
                 "rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_task')"},
            {Oracle, "performers",
             insertActorHead +
                 "seq_id_tbac_object_to_task_role.nextval, mt.object_id, mt.internal_name,41,'task_role',"
                 "wftpl.roleb_object_id,wftpl.roleb_internal_name FROM plmuser.T_WFWORKITEM wftt  INNER JOIN "
                 "U_WFWorkitem mt on wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER "
                 "JOIN t_workflow_task wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  "
                 "INNER JOIN t_workflow_task_to_performer wftpl on wft.object_id = wftpl.rolea_object_id and "
                 "wft.internal_name = wftpl.rolea_internal_name  WHERE wftt.state = 2 and wftt.receive_state = 1 and "
                 "wftt.dynamic_security_flag = 1 and wft.delegate_object_id = 0 and not exists (select "
                 "rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_task')"},
            {SQLServer, "delegates",
             insertActorHead +
                 "next value for seq_id_tbac_object_to_task_role, mt.object_id, mt.internal_name,41,'task_role',"
                 "wft.delegate_object_id,'person' FROM PLM2024.dbo.T_WFWORKITEM wftt  INNER JOIN U_WFWorkitem mt on "
                 "wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER JOIN t_workflow_task "
                 "wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  WHERE wftt.state = 2 "
                 "and wftt.receive_state = 1 and wftt.dynamic_security_flag = 1 and wft.delegate_object_id > 0 and "
                 "not exists (select rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = "
                 "mt.object_id and rolea_internal_name='workflow_task')"},
            {Oracle, "delegates",
             insertActorHead +
                 "seq_id_tbac_object_to_task_role.nextval, mt.object_id, mt.internal_name,41,'task_role',"
                 "wft.delegate_object_id,'person' FROM plmuser.T_WFWORKITEM wftt  INNER JOIN U_WFWorkitem mt on "
                 "wftt.obj_id = mt.source_object_id and wftt.class_id = mt.source_class_id INNER JOIN t_workflow_task "
                 "wft on wft.object_id = mt.object_id and wft.internal_name = mt.internal_name  WHERE wftt.state = 2 "
                 "and wftt.receive_state = 1 and wftt.dynamic_security_flag = 1 and wft.delegate_object_id > 0 and "
                 "not exists (select rolea_object_id from t_tbac_object_to_task_role where rolea_object_id = "
                 "mt.object_id and rolea_internal_name='workflow_task')"},
            {PG, "quoted role",
             insertHead +
                 "nextval('seq_id_tbac_object_to_task_role'), mt.object_id, mt.internal_name,-7,'o''role' FROM p "
                 "wfpt  INNER JOIN m mt on wfpt.obj_id = mt.source_object_id and wfpt.class_id = mt.source_class_id "
                 "WHERE wfpt.dynamic_security_flag=1 and not exists (select rolea_object_id from "
                 "t_tbac_object_to_task_role where rolea_object_id = mt.object_id and "
                 "rolea_internal_name='workflow_process')"},
        });
}

}  // namespace
