// Golden texts of the change-form statements for SQL Server and Oracle, which
// cannot run here, beside the PostgreSQL ones the step tests run: the middle
// table's fill, a copy built from completed property items, and the links.
#include "PrjUpgradeChangeFormStrategy2024.h"

#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "testsupport/StatementGolden.h"

#include "kel/database_recording.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

using coremovertest::Json;
using coremovertest::Oracle;
using coremovertest::PG;
using coremovertest::SQLServer;

// Makes the strategy's three statement builders and its PropertyList type public through
// using-declarations; the builders are called through the class name below, so no strategy object
// is ever built.
class ChangeFormPeer : public CPrjUpgradeChangeFormStrategy2024 {
public:
    using CPrjUpgradeChangeFormStrategy2024::BuildRelationSql;
    using CPrjUpgradeChangeFormStrategy2024::GeneratePropertySQL;
    using CPrjUpgradeChangeFormStrategy2024::InsertMiddleTableSql;
    using CPrjUpgradeChangeFormStrategy2024::PropertyList;
};

// Builds the three change-form statements for one database type, keyed by the names the golden
// table uses; ExpectStatements is handed this function with the golden entries below, each tagged
// with a database type and one of these names.
std::map<std::string, std::string> Statements(DBType type)
{
    // The factory's layer supplies the dialect. The goldens show SQL Server drawing ids with "next
    // value for seq", Oracle with "seq.nextval" and PostgreSQL with nextval('seq'). They also show
    // SQL Server naming 2024 tables as PLM2024.dbo.table, while Oracle and PostgreSQL use
    // plmuser.table.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // One mapped item and one fixed item, both already completed with fields and types. The mapped
    // item adds the column name and the select term f.NAME. The fixed item has no source field, so
    // its value is pasted as a literal with the quote doubled, 'it''s late', and prefixed with N
    // on SQL Server and Oracle but not on PostgreSQL.
    const ChangeFormPeer::PropertyList properties = {
        Json(R"({"from_property": "Name", "to_property": "name", "conversion_method": "none", "from_field": "NAME",
                 "from_property_type": "string", "to_field": "name", "to_property_type": "string"})"),
        Json(R"({"to_property": "change_reason", "conversion_method": "fixed_value", "fixed_value": "it's late",
                 "to_field": "change_reason", "to_property_type": "string"})")};
    // The middle-table fill takes both the database name and the schema owner, and the layer picks
    // which one to use. For the requests, m aliases the middle table and f the 2024 form table.
    // The last two arguments are the select terms from m and the target columns. Each item's
    // column and term are appended after them in list order, giving
    // "...owner_project_object_id,name,change_reason". The links statement needs only the layer.
    return {
        {"middle table", ChangeFormPeer::InsertMiddleTableSql(*layer, "PLM2024", "plmuser", "u_pmchangeform")},
        {"requests", ChangeFormPeer::GeneratePropertySQL(
                         *layer, CRecordingConnection::Create(type), "PLM2024", "plmuser", "m", "f", "t_pmchangeform",
                         "t_task_change_request", "u_pmchangeform", properties,
                         "m.object_id,m.internal_name,m.project_internal_name,m.project_object_id",
                         "object_id, internal_name, owner_project_internal_name, owner_project_object_id")},
        {"links", ChangeFormPeer::BuildRelationSql(*layer)},
    };
}

// The middle-table fill makes one row per form-and-task link whose task is in U_PMTASK and whose
// project is in U_PMPROJECT, drawing a request id and an item id for each; inner joins drop forms
// without a migrated task. Each request then copies its form's fields, and the link statement
// turns each middle row into one request-to-item link, with the request as role A and the item as
// role B.
TEST(ChangeFormSqlGolden, StatementsOfEachDatabase)
{
    // The texts are written exactly as the builders emit them, including double spaces and the
    // missing space before SELECT, so any change of spacing in a builder means updating these
    // goldens.
    coremovertest::ExpectStatements(Statements, {
        {SQLServer, "middle table",
         "INSERT INTO u_pmchangeform(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,INTERNAL_NAME,OBJECT_ID,ITEM_INTERNAL_NAME,ITEM_OBJECT_ID,SOURCE_TASK_CLASS_ID,SOURCE_TASK_OBJECT_ID,TASK_INTERNAL_NAME,TASK_OBJECT_ID,SOURCE_PROJECT_OBJECT_ID,PROJECT_INTERNAL_NAME,PROJECT_OBJECT_ID)SELECT tp.CLASS_ID, tp.OBJ_ID ,'task_change_request',next value for seq_id_task_change_request,'task_change_request_item',next value for seq_id_task_change_request_item ,tp2.CLASS_ID,tp2.OBJ_ID,up1.INTERNAL_NAME,up1.OBJECT_ID ,tp2.OWNERPROJECTID, up2.INTERNAL_NAME,up2.OBJECT_ID FROM PLM2024.dbo.t_pmchangeform tp INNER JOIN PLM2024.dbo.t_pmtaskchangeformlink tp1 ON tp.CLASS_ID = tp1.ROLEB_CLASS_ID AND tp.OBJ_ID =  tp1.ROLEB_ID INNER JOIN PLM2024.dbo.t_pmtask tp2 ON tp2.CLASS_ID = tp1.ROLEA_CLASS_ID AND tp2.OBJ_ID =  tp1.ROLEA_ID INNER JOIN U_PMTASK up1 ON up1.SOURCE_OBJECT_ID =  tp2.OBJ_ID AND up1.SOURCE_CLASS_ID = tp2.CLASS_ID INNER JOIN  U_PMPROJECT up2 ON up2.SOURCE_OBJECT_ID = tp2.OWNERPROJECTID"},
        {Oracle, "middle table",
         "INSERT INTO u_pmchangeform(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,INTERNAL_NAME,OBJECT_ID,ITEM_INTERNAL_NAME,ITEM_OBJECT_ID,SOURCE_TASK_CLASS_ID,SOURCE_TASK_OBJECT_ID,TASK_INTERNAL_NAME,TASK_OBJECT_ID,SOURCE_PROJECT_OBJECT_ID,PROJECT_INTERNAL_NAME,PROJECT_OBJECT_ID)SELECT tp.CLASS_ID, tp.OBJ_ID ,'task_change_request',seq_id_task_change_request.nextval,'task_change_request_item',seq_id_task_change_request_item.nextval ,tp2.CLASS_ID,tp2.OBJ_ID,up1.INTERNAL_NAME,up1.OBJECT_ID ,tp2.OWNERPROJECTID, up2.INTERNAL_NAME,up2.OBJECT_ID FROM plmuser.t_pmchangeform tp INNER JOIN plmuser.t_pmtaskchangeformlink tp1 ON tp.CLASS_ID = tp1.ROLEB_CLASS_ID AND tp.OBJ_ID =  tp1.ROLEB_ID INNER JOIN plmuser.t_pmtask tp2 ON tp2.CLASS_ID = tp1.ROLEA_CLASS_ID AND tp2.OBJ_ID =  tp1.ROLEA_ID INNER JOIN U_PMTASK up1 ON up1.SOURCE_OBJECT_ID =  tp2.OBJ_ID AND up1.SOURCE_CLASS_ID = tp2.CLASS_ID INNER JOIN  U_PMPROJECT up2 ON up2.SOURCE_OBJECT_ID = tp2.OWNERPROJECTID"},
        {PG, "middle table",
         "INSERT INTO u_pmchangeform(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,INTERNAL_NAME,OBJECT_ID,ITEM_INTERNAL_NAME,ITEM_OBJECT_ID,SOURCE_TASK_CLASS_ID,SOURCE_TASK_OBJECT_ID,TASK_INTERNAL_NAME,TASK_OBJECT_ID,SOURCE_PROJECT_OBJECT_ID,PROJECT_INTERNAL_NAME,PROJECT_OBJECT_ID)SELECT tp.CLASS_ID, tp.OBJ_ID ,'task_change_request',nextval('seq_id_task_change_request'),'task_change_request_item',nextval('seq_id_task_change_request_item') ,tp2.CLASS_ID,tp2.OBJ_ID,up1.INTERNAL_NAME,up1.OBJECT_ID ,tp2.OWNERPROJECTID, up2.INTERNAL_NAME,up2.OBJECT_ID FROM plmuser.t_pmchangeform tp INNER JOIN plmuser.t_pmtaskchangeformlink tp1 ON tp.CLASS_ID = tp1.ROLEB_CLASS_ID AND tp.OBJ_ID =  tp1.ROLEB_ID INNER JOIN plmuser.t_pmtask tp2 ON tp2.CLASS_ID = tp1.ROLEA_CLASS_ID AND tp2.OBJ_ID =  tp1.ROLEA_ID INNER JOIN U_PMTASK up1 ON up1.SOURCE_OBJECT_ID =  tp2.OBJ_ID AND up1.SOURCE_CLASS_ID = tp2.CLASS_ID INNER JOIN  U_PMPROJECT up2 ON up2.SOURCE_OBJECT_ID = tp2.OWNERPROJECTID"},
        {SQLServer, "requests",
         "INSERT INTO t_task_change_request(object_id, internal_name, owner_project_internal_name, owner_project_object_id,name,change_reason) SELECT m.object_id,m.internal_name,m.project_internal_name,m.project_object_id,f.NAME,N'it''s late' FROM PLM2024.dbo.t_pmchangeform f INNER JOIN u_pmchangeform m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"},
        {Oracle, "requests",
         "INSERT INTO t_task_change_request(object_id, internal_name, owner_project_internal_name, owner_project_object_id,name,change_reason) SELECT m.object_id,m.internal_name,m.project_internal_name,m.project_object_id,f.NAME,N'it''s late' FROM plmuser.t_pmchangeform f INNER JOIN u_pmchangeform m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"},
        {PG, "requests",
         "INSERT INTO t_task_change_request(object_id, internal_name, owner_project_internal_name, owner_project_object_id,name,change_reason) SELECT m.object_id,m.internal_name,m.project_internal_name,m.project_object_id,f.NAME,'it''s late' FROM plmuser.t_pmchangeform f INNER JOIN u_pmchangeform m ON f.obj_id=m.source_object_id AND f.class_id=m.source_class_id"},
        {SQLServer, "links",
         "INSERT INTO t_task_change_request_to_item(internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'task_change_request_to_item',next value for seq_id_task_change_request_to_item,internal_name, object_id, item_internal_name, item_object_id FROM u_pmchangeform"},
        {Oracle, "links",
         "INSERT INTO t_task_change_request_to_item(internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'task_change_request_to_item',seq_id_task_change_request_to_item.nextval,internal_name, object_id, item_internal_name, item_object_id FROM u_pmchangeform"},
        {PG, "links",
         "INSERT INTO t_task_change_request_to_item(internal_name, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'task_change_request_to_item',nextval('seq_id_task_change_request_to_item'),internal_name, object_id, item_internal_name, item_object_id FROM u_pmchangeform"},
    });
}

}  // namespace
