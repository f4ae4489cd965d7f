// Golden texts of the statements of the process-task, raw-material
// classification and operation-document strategies for SQL Server and
// Oracle, which cannot run here, beside the PostgreSQL ones: the task type
// name check and inserts, the CASE expression of the task names, the work
// table's DDL, the renames, the link inserts, the classification updates
// with their rename CASEs, the ration links and savepoint, the plan-type and
// operation-document inserts.
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeOperDocumentation2024.h"
#include "UpgradeProcessTask2024.h"
#include "UpgradeRawMaterialClassificationStrategy2024.h"

#include "testsupport/StatementGolden.h"

#include "kel/database.h"
#include "kel/database_recording.h"
#include "kel/json.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using coremovertest::GoldenCase;
using coremovertest::Json;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;

// Derives from the process-task strategy only so that its statement builders become public through
// using declarations. They are called through the class name in Statements, so they are static,
// and the peer is never instantiated. Building the texts needs neither a strategy run nor a
// database.
class ProcessTaskPeer : public CUpgradeProcessTask2024 {
public:
    using CUpgradeProcessTask2024::CreateTaskNameTableSql;
    using CUpgradeProcessTask2024::InsertInputLinksSql;
    using CUpgradeProcessTask2024::InsertPerformerLinksSql;
    using CUpgradeProcessTask2024::InsertTaskNamesSql;
    using CUpgradeProcessTask2024::InsertTypeLinksSql;
    using CUpgradeProcessTask2024::InsertTypeSql;
    using CUpgradeProcessTask2024::RenameTasksSql;
    using CUpgradeProcessTask2024::TypeNameCondition;
};

// Exposes the raw-material classification builders the same way. This includes the savepoint pair,
// which takes only the database type, so the texts of both statements depend on nothing but the
// dialect.
class RawMaterialPeer : public CUpgradeRawMaterialClassificationStrategy2024 {
public:
    using CUpgradeRawMaterialClassificationStrategy2024::InsertAuxMaterialLinksSql;
    using CUpgradeRawMaterialClassificationStrategy2024::InsertManHourLinksSql;
    using CUpgradeRawMaterialClassificationStrategy2024::RollbackToSavepointSql;
    using CUpgradeRawMaterialClassificationStrategy2024::SavepointSql;
    using CUpgradeRawMaterialClassificationStrategy2024::UpdateFormulasSql;
    using CUpgradeRawMaterialClassificationStrategy2024::UpdateLatestFlagSql;
    using CUpgradeRawMaterialClassificationStrategy2024::UpdateMaterialsSql;
    using CUpgradeRawMaterialClassificationStrategy2024::UpdateParametersSql;
};

// Exposes the three operation-document builders. Of these, RepairLocalPathSql takes no argument at
// all, so it yields one text whatever the database.
class OperDocumentationPeer : public CUpgradeOperDocumentation2024 {
public:
    using CUpgradeOperDocumentation2024::InsertOperDocumentsSql;
    using CUpgradeOperDocumentation2024::InsertPlanTypesSql;
    using CUpgradeOperDocumentation2024::RepairLocalPathSql;
};

// Every statement of the three strategies for one database type, by label.
std::map<std::string, std::string> Statements(DBType type)
{
    // The recording connection is handed to InsertPlanTypesSql and checked at the end of this
    // function. If any builder executed something through it, its Statements() would not be empty
    // and the test would fail.
    const auto connection = CRecordingConnection::Create(type);
    // The layer from the factory supplies the dialect pieces the builders splice in. One example
    // is the sequence call, which becomes "next value for seq_id_x" on SQL Server and
    // "seq_id_x.nextval" on Oracle in the goldens below.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // Qualifies a 2024 table with database "PLM2024" and schema "plmuser". The goldens show that
    // this gives PLM2024.dbo.T_PROCESS_TASK on SQL Server and plmuser.T_PROCESS_TASK on Oracle and
    // PostgreSQL, so the schema argument only shows on the latter two.
    auto qualified = [&](const char* table) { return layer->GetQualifiedTableName("PLM2024", "plmuser", table); };
    // Maps each label to the text built for this type. The labels must match those used in Cases()
    // for a statement to be compared.
    std::map<std::string, std::string> out;

    // The name contains an apostrophe so the golden shows the quoting: 'Welder''s check' with the
    // quote doubled, plus the N prefix on Oracle.
    out["type name"] = ProcessTaskPeer::TypeNameCondition(type, "Welder's check");
    // The name and filter condition are bound as the two ? parameters rather than spliced in, so
    // this text needs no quoting. Only the sequence syntax differs by database.
    out["type insert"] = ProcessTaskPeer::InsertTypeSql(*layer);
    // Hangs every task type that has no parent link under the root id 0. The not exists test on
    // roleb_object_id means a second run inserts nothing for types already linked.
    out["type links"] = ProcessTaskPeer::InsertTypeLinksSql(*layer);
    // The work table's name column is nvarchar(256) on SQL Server, nvarchar2(256) on Oracle and
    // varchar(256) on PostgreSQL. It is filled by the CASE insert built next, which compares the
    // legacy type as text. For example, type id 1 is written CAST(1 AS VARCHAR) on SQL Server,
    // TO_CHAR(1) on Oracle and CAST(1 AS TEXT) on PostgreSQL. A task whose type matches no pair
    // keeps its own name through ELSE a.name.
    out["task name table"] = ProcessTaskPeer::CreateTaskNameTableSql(type);
    // A negative id and a quoted name among them.
    out["task names"] = ProcessTaskPeer::InsertTaskNamesSql(
        type, {{"Turning", 1}, {"Welder's check", 3}, {"负", -7}}, qualified("T_PROCESS_TASK"));
    // Copies the names from u_task_update_name onto t_project_task by object_id, so it must run
    // after the work table is filled. Oracle has no UPDATE ... FROM, so its text uses a correlated
    // subquery guarded by EXISTS; this leaves tasks without a work-table row untouched.
    out["rename"] = ProcessTaskPeer::RenameTasksSql(type);
    // Maps the legacy task through u_process_task (source_object_id to object_id) and the legacy
    // part through the table named by the third argument (original_object_id to new_object_id).
    // Because both are inner joins, a link whose task or part has no mapping row is dropped rather
    // than inserted with a null.
    out["input links"] = ProcessTaskPeer::InsertInputLinksSql(*layer, qualified("T_PROCESS_TASK_TO_INPUT_OBJECT"),
                                                              "u_need_update_part");
    // The executor is mapped through u_person, the middle table the person step fills, so that
    // step has to have run first. A task whose executorpersonid has no u_person row gets no
    // performer link.
    out["performer links"] = ProcessTaskPeer::InsertPerformerLinksSql(*layer, qualified("T_PROCESS_TASK"));

    // Links to root 0 only the man-hour classifications listed in U_manhourclassification whose
    // ration_classification_type is empty or null. Any that already appear as a child are skipped,
    // so a rerun adds no duplicates.
    out["man-hour links"] = RawMaterialPeer::InsertManHourLinksSql(*layer);
    // "810" is the new classification id and "11" the legacy one; both are spliced unquoted as
    // numbers. This builder takes no database type, so its SQL Server and Oracle texts differ only
    // in the qualified names. It moves every raw material linked to legacy class 11 into cls_id
    // 810.
    out["materials"] = RawMaterialPeer::UpdateMaterialsSql("810", "11", qualified("T_plmrawmaterial"),
                                                           qualified("T_RawMaterialClassMaterial"));
    // Takes the type because the rename CASE literals get the N prefix on Oracle. Six legacy
    // formula names map to new names carrying an English suffix, such as 长度 to 长(length), and any
    // other name is kept by else name.
    out["formulas"] = RawMaterialPeer::UpdateFormulasSql(type, "810", "11", qualified("T_RawMaterialFormula"),
                                                         qualified("T_RawMaterialClassFormula"));
    // Works like the formulas builder but on raw_material_source, with four mapped values.
    // Unmatched sources are kept as they are, and only parameters linked to legacy class 11 are
    // touched.
    out["parameters"] = RawMaterialPeer::UpdateParametersSql(type, "810", "11", qualified("T_RawMaterialParam"),
                                                             qualified("T_RawMaterialClassParam"));
    // The distinct pairs of aux-material ration and raw material, matched on AUX_MATERIAL_CODE =
    // ITEM_CODE, are gathered in the derived table x. The sequence is applied in the outer select,
    // so one id is drawn per pair. Pairs already present in the link table are excluded by not
    // exists.
    out["aux links"] = RawMaterialPeer::InsertAuxMaterialLinksSql(*layer);
    // This update has no where clause, so it sets LATEST_FLAG on every row of
    // T_PART_TO_AUX_MATERIAL_RATION, not only on rows linked in this run.
    out["latest flag"] = RawMaterialPeer::UpdateLatestFlagSql(*layer);
    // Both savepoint texts use the name aux_material_links. The rollback built next can only find
    // the savepoint if the two names stay the same.
    out["savepoint"] = RawMaterialPeer::SavepointSql(type);
    // On SQL Server this is ROLLBACK TRANSACTION with the savepoint name, and on Oracle ROLLBACK
    // TO SAVEPOINT. Both undo work only back to the savepoint, not the whole transaction.
    out["rollback to savepoint"] = RawMaterialPeer::RollbackToSavepointSql(type);

    // Fills LOCAL_PATH with the file name where it is null or empty. Only files linked as 'file'
    // from process-document iterations are touched.
    out["local path"] = OperDocumentationPeer::RepairLocalPathSql();
    // The fixture's plan-type items as ConvertProperties completes them.
    const CUpgradeOperDocumentation2024::PropertyList properties = {
        Json(R"({"conversion_method": "none", "from_field": "NAME", "from_property_type": "string", "to_field": "name", "to_property_type": "string"})"),
        Json(R"({"conversion_method": "none", "from_field": "CYCLE", "from_property_type": "int32", "to_field": "cycle_days", "to_property_type": "int32"})"),
    };
    // The column list comes from each item's to_field and the select list from its from_field
    // prefixed with f., in item order. Here that gives "name,cycle_days" and "f.NAME,f.CYCLE". The
    // not exists on name skips plan types the new database already has, so a rerun inserts
    // nothing.
    out["plan types"] =
        OperDocumentationPeer::InsertPlanTypesSql(*layer, connection, qualified("T_PLANTYPE"), properties);
    // "machiningoperation" becomes the middle table U_machiningoperation, matched on both
    // source_class_id and source_object_id. The legacy revision id is then mapped through
    // T_PROCESS_DOCUMENT_TO_REVISION to the document that owns it (rolea).
    out["operation documents"] =
        OperDocumentationPeer::InsertOperDocumentsSql(*layer, qualified("T_OPERPMCAPPDOCREV"), "machiningoperation");
    // Building runs nothing.
    EXPECT_TRUE(connection->Statements().empty());
    // Every label set above is returned, whether or not Cases() holds a golden for it under this
    // type.
    return out;
}

// Each entry gives a database type, a label from Statements and the expected text. The texts keep
// the builders' exact spacing, such as the two spaces around CASE and after "u_person".
const std::vector<GoldenCase>& Cases()
{
    // As a function-local static, the vector is built once on first call; C++ makes that
    // initialisation thread-safe. Every later call returns the same object.
    static const std::vector<GoldenCase> cases = {
    // Task types: the name as a literal, N-prefixed on Oracle only; name and condition bound.
    {SQLServer, "type name",
     "where name = 'Welder''s check'"},
    {Oracle, "type name",
     "where name = N'Welder''s check'"},
    {PG, "type name",
     "where name = 'Welder''s check'"},
    {SQLServer, "type insert",
     "insert into t_process_task_type(object_id, internal_name, name, filter_condition_setting) values(next value for seq_id_process_task_type, 'process_task_type',?, ?)"},
    {Oracle, "type insert",
     "insert into t_process_task_type(object_id, internal_name, name, filter_condition_setting) values(seq_id_process_task_type.nextval, 'process_task_type',?, ?)"},
    {SQLServer, "type links",
     "insert into t_process_task_type_to_child(object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) select next value for seq_id_process_task_type_to_child, 'process_task_type_to_child', 0, 'process_task_type', p.object_id,'process_task_type' from t_process_task_type p where not exists (select 1 from t_process_task_type_to_child where roleb_object_id=p.object_id)"},
    {Oracle, "type links",
     "insert into t_process_task_type_to_child(object_id, internal_name, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) select seq_id_process_task_type_to_child.nextval, 'process_task_type_to_child', 0, 'process_task_type', p.object_id,'process_task_type' from t_process_task_type p where not exists (select 1 from t_process_task_type_to_child where roleb_object_id=p.object_id)"},
    // Task names: the type id as text per database, the names N-prefixed on Oracle,
    // in byte order of the names.
    {SQLServer, "task name table",
     "create table u_task_update_name(object_id int NOT NULL, name nvarchar(256))"},
    {Oracle, "task name table",
     "create table u_task_update_name(object_id int NOT NULL, name nvarchar2(256))"},
    {PG, "task name table",
     "create table u_task_update_name(object_id int NOT NULL, name varchar(256))"},
    {SQLServer, "task names",
     "insert into u_task_update_name(object_id, name) select b.object_id,  CASE  WHEN a.type = CAST(1 AS VARCHAR) THEN 'Turning' WHEN a.type = CAST(3 AS VARCHAR) THEN 'Welder''s check' WHEN a.type = CAST(-7 AS VARCHAR) THEN '负' ELSE a.name END  from PLM2024.dbo.T_PROCESS_TASK a inner join u_process_task b on a.obj_id=b.source_object_id"},
    {Oracle, "task names",
     "insert into u_task_update_name(object_id, name) select b.object_id,  CASE  WHEN a.type = TO_CHAR(1) THEN N'Turning' WHEN a.type = TO_CHAR(3) THEN N'Welder''s check' WHEN a.type = TO_CHAR(-7) THEN N'负' ELSE a.name END  from plmuser.T_PROCESS_TASK a inner join u_process_task b on a.obj_id=b.source_object_id"},
    {PG, "task names",
     "insert into u_task_update_name(object_id, name) select b.object_id,  CASE  WHEN a.type = CAST(1 AS TEXT) THEN 'Turning' WHEN a.type = CAST(3 AS TEXT) THEN 'Welder''s check' WHEN a.type = CAST(-7 AS TEXT) THEN '负' ELSE a.name END  from plmuser.T_PROCESS_TASK a inner join u_process_task b on a.obj_id=b.source_object_id"},
    // The renames: Oracle's without the ";" it refuses.
    {SQLServer, "rename",
     "UPDATE t_project_task SET name = u_task_update_name.name  FROM t_project_task INNER JOIN u_task_update_name ON t_project_task.object_id = u_task_update_name.object_id"},
    {Oracle, "rename",
     "UPDATE t_project_task SET name = (SELECT name FROM u_task_update_name WHERE u_task_update_name.object_id = t_project_task.object_id) WHERE EXISTS(SELECT 1 FROM u_task_update_name WHERE u_task_update_name.object_id = t_project_task.object_id)"},
    {PG, "rename",
     "UPDATE t_project_task SET name = u_task_update_name.name FROM u_task_update_name WHERE t_project_task.object_id = u_task_update_name.object_id;"},
    // Links of the tasks.
    {SQLServer, "input links",
     "INSERT INTO t_project_task_to_inputable_object(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_inputable_object',next value for seq_id_project_task_to_inputable_object,a.object_id,'project_task', c.new_object_id,'part' FROM u_process_task a inner join PLM2024.dbo.T_PROCESS_TASK_TO_INPUT_OBJECT b on a.source_object_id=b.rolea_id inner join u_need_update_part c on b.roleb_id=c.original_object_id"},
    {Oracle, "input links",
     "INSERT INTO t_project_task_to_inputable_object(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_inputable_object',seq_id_project_task_to_inputable_object.nextval,a.object_id,'project_task', c.new_object_id,'part' FROM u_process_task a inner join plmuser.T_PROCESS_TASK_TO_INPUT_OBJECT b on a.source_object_id=b.rolea_id inner join u_need_update_part c on b.roleb_id=c.original_object_id"},
    {SQLServer, "performer links",
     "INSERT INTO t_project_task_to_performer(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_performer',next value for seq_id_project_task_to_performer,a.object_id,'project_task', c.object_id,'person' FROM u_process_task a inner join PLM2024.dbo.T_PROCESS_TASK b on a.source_object_id=b.obj_id inner join u_person  c on b.executorpersonid=c.source_object_id"},
    {Oracle, "performer links",
     "INSERT INTO t_project_task_to_performer(internal_name, object_id, rolea_object_id, rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_performer',seq_id_project_task_to_performer.nextval,a.object_id,'project_task', c.object_id,'person' FROM u_process_task a inner join plmuser.T_PROCESS_TASK b on a.source_object_id=b.obj_id inner join u_person  c on b.executorpersonid=c.source_object_id"},
    // Classifications: the rename CASEs N-prefixed on Oracle only.
    {SQLServer, "man-hour links",
     "insert into T_RATION_CLASSIFICATION_TO_CHILD(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'ration_classification_to_child',next value for seq_id_ration_classification_to_child,'manhour_classification',0,'manhour_classification',a.OBJECT_ID from T_MANHOUR_CLASSIFICATION a inner join U_manhourclassification b on a.object_id=b.object_id where (a.ration_classification_type='' or a.ration_classification_type is null) and a.object_id not in (select distinct roleb_object_id from T_RATION_CLASSIFICATION_TO_CHILD where ROLEA_INTERNAL_NAME='manhour_classification')"},
    {Oracle, "man-hour links",
     "insert into T_RATION_CLASSIFICATION_TO_CHILD(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'ration_classification_to_child',seq_id_ration_classification_to_child.nextval,'manhour_classification',0,'manhour_classification',a.OBJECT_ID from T_MANHOUR_CLASSIFICATION a inner join U_manhourclassification b on a.object_id=b.object_id where (a.ration_classification_type='' or a.ration_classification_type is null) and a.object_id not in (select distinct roleb_object_id from T_RATION_CLASSIFICATION_TO_CHILD where ROLEA_INTERNAL_NAME='manhour_classification')"},
    {SQLServer, "materials",
     "update t_raw_material set cls_id = 810 where object_id in (select a.obj_id from PLM2024.dbo.T_plmrawmaterial a inner join PLM2024.dbo.T_RawMaterialClassMaterial b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {Oracle, "materials",
     "update t_raw_material set cls_id = 810 where object_id in (select a.obj_id from plmuser.T_plmrawmaterial a inner join plmuser.T_RawMaterialClassMaterial b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {SQLServer, "formulas",
     "update t_raw_material_formula set cls_id = 810,name = case when name = '毛坯重量' then '毛重(rough_weight)' when name = '定额重量' then '定额重量(ration_weight)' when name = '材料利用率' then '利用率(utilization_rate)' when name = '长度' then '长(length)' when name = '宽度' then '宽(width)' when name = '厚度' then '厚(height)' else name end where object_id in (select a.obj_id from PLM2024.dbo.T_RawMaterialFormula a inner join PLM2024.dbo.T_RawMaterialClassFormula b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {Oracle, "formulas",
     "update t_raw_material_formula set cls_id = 810,name = case when name = N'毛坯重量' then N'毛重(rough_weight)' when name = N'定额重量' then N'定额重量(ration_weight)' when name = N'材料利用率' then N'利用率(utilization_rate)' when name = N'长度' then N'长(length)' when name = N'宽度' then N'宽(width)' when name = N'厚度' then N'厚(height)' else name end where object_id in (select a.obj_id from plmuser.T_RawMaterialFormula a inner join plmuser.T_RawMaterialClassFormula b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {PG, "formulas",
     "update t_raw_material_formula set cls_id = 810,name = case when name = '毛坯重量' then '毛重(rough_weight)' when name = '定额重量' then '定额重量(ration_weight)' when name = '材料利用率' then '利用率(utilization_rate)' when name = '长度' then '长(length)' when name = '宽度' then '宽(width)' when name = '厚度' then '厚(height)' else name end where object_id in (select a.obj_id from plmuser.T_RawMaterialFormula a inner join plmuser.T_RawMaterialClassFormula b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {SQLServer, "parameters",
     "update t_raw_material_param set cls_id = 810,raw_material_source = case when raw_material_source = '材料定额' then '材料定额(material_ration)' when raw_material_source = '原材料' then '原材料(raw_material)' when raw_material_source = '零件' then '零件(part)' when raw_material_source = '工艺' then '工艺(process)' else raw_material_source end where object_id in (select a.obj_id from PLM2024.dbo.T_RawMaterialParam a inner join PLM2024.dbo.T_RawMaterialClassParam b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {Oracle, "parameters",
     "update t_raw_material_param set cls_id = 810,raw_material_source = case when raw_material_source = N'材料定额' then N'材料定额(material_ration)' when raw_material_source = N'原材料' then N'原材料(raw_material)' when raw_material_source = N'零件' then N'零件(part)' when raw_material_source = N'工艺' then N'工艺(process)' else raw_material_source end where object_id in (select a.obj_id from plmuser.T_RawMaterialParam a inner join plmuser.T_RawMaterialClassParam b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    {PG, "parameters",
     "update t_raw_material_param set cls_id = 810,raw_material_source = case when raw_material_source = '材料定额' then '材料定额(material_ration)' when raw_material_source = '原材料' then '原材料(raw_material)' when raw_material_source = '零件' then '零件(part)' when raw_material_source = '工艺' then '工艺(process)' else raw_material_source end where object_id in (select a.obj_id from plmuser.T_RawMaterialParam a inner join plmuser.T_RawMaterialClassParam b on a.obj_id=b.roleb_id where b.rolea_id=11)"},
    // The auxiliary-material step and its savepoint; the flag is the database's true.
    {SQLServer, "aux links",
     "insert into T_aux_material_ration_to_ration_material(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'aux_material_ration_to_ration_material', next value for seq_id_aux_material_ration_to_ration_material, x.ROLEA_INTERNAL_NAME, x.ROLEA_OBJECT_ID, x.ROLEB_INTERNAL_NAME, x.ROLEB_OBJECT_ID from (select distinct a.ROLEB_INTERNAL_NAME ROLEA_INTERNAL_NAME, a.ROLEB_OBJECT_ID ROLEA_OBJECT_ID, c.INTERNAL_NAME ROLEB_INTERNAL_NAME, c.OBJECT_ID ROLEB_OBJECT_ID from T_PART_TO_AUX_MATERIAL_RATION a inner join T_AUX_MATERIAL_RATION b on a.ROLEB_OBJECT_ID=b.OBJECT_ID and a.ROLEB_INTERNAL_NAME=b.INTERNAL_NAME inner join T_RAW_MATERIAL c on b.AUX_MATERIAL_CODE=c.ITEM_CODE where b.AUX_MATERIAL_CODE is not null and not exists( SELECT 1 FROM T_aux_material_ration_to_ration_material d WHERE d.ROLEA_OBJECT_ID=a.ROLEB_OBJECT_ID and d.ROLEB_OBJECT_ID=c.OBJECT_ID)) x"},
    {Oracle, "aux links",
     "insert into T_aux_material_ration_to_ration_material(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'aux_material_ration_to_ration_material', seq_id_aux_material_ration_to_ration_material.nextval, x.ROLEA_INTERNAL_NAME, x.ROLEA_OBJECT_ID, x.ROLEB_INTERNAL_NAME, x.ROLEB_OBJECT_ID from (select distinct a.ROLEB_INTERNAL_NAME ROLEA_INTERNAL_NAME, a.ROLEB_OBJECT_ID ROLEA_OBJECT_ID, c.INTERNAL_NAME ROLEB_INTERNAL_NAME, c.OBJECT_ID ROLEB_OBJECT_ID from T_PART_TO_AUX_MATERIAL_RATION a inner join T_AUX_MATERIAL_RATION b on a.ROLEB_OBJECT_ID=b.OBJECT_ID and a.ROLEB_INTERNAL_NAME=b.INTERNAL_NAME inner join T_RAW_MATERIAL c on b.AUX_MATERIAL_CODE=c.ITEM_CODE where b.AUX_MATERIAL_CODE is not null and not exists( SELECT 1 FROM T_aux_material_ration_to_ration_material d WHERE d.ROLEA_OBJECT_ID=a.ROLEB_OBJECT_ID and d.ROLEB_OBJECT_ID=c.OBJECT_ID)) x"},
    {SQLServer, "latest flag",
     "update T_PART_TO_AUX_MATERIAL_RATION set LATEST_FLAG=1"},
    {Oracle, "latest flag",
     "update T_PART_TO_AUX_MATERIAL_RATION set LATEST_FLAG=-1"},
    {SQLServer, "savepoint",
     "SAVE TRANSACTION aux_material_links"},
    {SQLServer, "rollback to savepoint",
     "ROLLBACK TRANSACTION aux_material_links"},
    {Oracle, "savepoint",
     "SAVEPOINT aux_material_links"},
    {Oracle, "rollback to savepoint",
     "ROLLBACK TO SAVEPOINT aux_material_links"},
    // Plan types and operation documents.
    {SQLServer, "local path",
     "update t_file set LOCAL_PATH=name where (LOCAL_PATH is null or LOCAL_PATH='')  and  OBJECT_ID in(select roleb_object_id from T_PROCESS_DOCUMENT_ITERATION_TO_FILE where ROLEB_INTERNAL_NAME = 'file') "},
    {SQLServer, "plan types",
     "INSERT INTO t_plan_type(object_id,internal_name,name,cycle_days) SELECT next value for seq_id_plan_type,'plan_type',f.NAME,f.CYCLE FROM PLM2024.dbo.T_PLANTYPE f where not exists (select 1 from t_plan_type b where f.name=b.name)"},
    {Oracle, "plan types",
     "INSERT INTO t_plan_type(object_id,internal_name,name,cycle_days) SELECT seq_id_plan_type.nextval,'plan_type',f.NAME,f.CYCLE FROM plmuser.T_PLANTYPE f where not exists (select 1 from t_plan_type b where f.name=b.name)"},
    {SQLServer, "operation documents",
     "insert into t_oper_to_process_document(internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) select 'oper_to_process_document', next value for seq_id_oper_to_process_document,b.object_id,b.internal_name,c.rolea_object_id,c.rolea_internal_name from PLM2024.dbo.T_OPERPMCAPPDOCREV a inner join U_machiningoperation b on a.rolea_class_id=b.source_class_id and a.rolea_id=b.source_object_id  inner join T_PROCESS_DOCUMENT_TO_REVISION c on a.roleB_id=c.ROLEB_OBJECT_ID"},
    {Oracle, "operation documents",
     "insert into t_oper_to_process_document(internal_name, object_id, rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name) select 'oper_to_process_document', seq_id_oper_to_process_document.nextval,b.object_id,b.internal_name,c.rolea_object_id,c.rolea_internal_name from plmuser.T_OPERPMCAPPDOCREV a inner join U_machiningoperation b on a.rolea_class_id=b.source_class_id and a.rolea_id=b.source_object_id  inner join T_PROCESS_DOCUMENT_TO_REVISION c on a.roleB_id=c.ROLEB_OBJECT_ID"},
    };
    // Returning by const reference is valid because the static vector lives until program exit.
    return cases;
}

// Statements is handed over as a function rather than as its result, so the texts for each
// database type are produced by the helper's calls.
TEST(PlanningSqlGolden, StatementsOfEachDatabase)
{
    // Each GoldenCase is checked against the text that Statements yields for its database type and
    // label.
    coremovertest::ExpectStatements(Statements, Cases());
}

}  // namespace
