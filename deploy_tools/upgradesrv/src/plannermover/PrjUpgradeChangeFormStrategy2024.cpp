/*
 * Migrates the 2024 change forms into task change requests and items through a fixed chain of SQL
 * steps. Invoke first refuses a filled middle table and stops when the task or project middle
 * table is missing. Inside one transaction it then fills u_pmchangeform with new ids for each
 * form-task pair. It copies request and item rows through the mapping files joined on that table,
 * links each request to its item, and finally rewrites each item's JSON contents row by row. Each
 * later step reads rows that the earlier steps wrote, so their order matters.
 */
#include "PrjUpgradeChangeFormStrategy2024.h"

#include "PlatformCall.h"
#include "PersistEntityList.h"
#include "PrjUpgradeDataMgr2024.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/persistence.h"
#include "kel/sqlidentifier.h"

#include <cstdio>
#include <utility>

namespace {

const CStrategyRegistration<CPrjUpgradeChangeFormStrategy2024> s_registration("CPrjUpgradeChangeFormStrategy2024");

// Used as the function name of every log record and as the transaction's label.
const char* const kFunction = "CPrjUpgradeChangeFormStrategy2024::Invoke";
// Holds one row per (form, task) pair, with the new request and item keys beside the 2024 keys.
const char* const kMiddleTable = "u_pmchangeform";

// The old key of a content and the current one beside it.
const std::pair<const char*, const char*> kRenames[] = {
    {"estimatedmantime", "planned_workload"},
    {"planendtime", "planned_end_datetime"},
    {"planstarttime", "planned_start_datetime"},
    {"planworkdays", "planned_work_days"},
};

// A stored content as a JSON object; nothing stored reads as {}.
CJsonObject ParseContent(const std::string& text)
{
    CJsonObject content;
    // Text made only of blanks, for example "  \n", is treated like empty text and gives the
    // default object; anything else goes to CreateFrom.
    if (text.find_first_not_of(" \t\r\n") != std::string::npos) content.CreateFrom(text);
    return content;
}

void Rename(CJsonObject& content)
{
    // The old key's value is copied to the new key, so when both keys exist the new one is
    // overwritten. For example, {"planendtime":X,"planned_end_datetime":Y} ends up with
    // planned_end_datetime X.
    for (const auto& [oldKey, newKey] : kRenames)
        if (content.IsExist(oldKey)) content.SetGeneralValue(newKey, content.GetGeneralValue(oldKey));
}

std::string TaskCode(int64_t taskId)
{
    char code[32];
    // The id is padded to six digits: 42 gives "PT_000042", and 1234567 gives "PT_1234567". The
    // 32-byte buffer holds any long long.
    std::snprintf(code, sizeof code, "PT_%06lld", static_cast<long long>(taskId));
    return code;
}

// Returns the migration SQL layer carried by a freshly made project layer, so each step builds its
// own.
std::shared_ptr<CUpgradeDatabase2024> SqlLayer(CHandlerContext& handlerContext)
{
    return CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())
        ->GetUpgradeDatabase();
}

}  // namespace

// Returns one row per migrated item, with its task's keys and the task's owner project from
// t_project_task. The inner joins keep only the items that have a middle-table row and whose task
// exists.
const char* const CPrjUpgradeChangeFormStrategy2024::kRepairQuery =
    "select ttcri.task_internal_name , ttcri.task_object_id ,ttcri.internal_name ,ttcri.object_id "
    ",ttcri.source_change_content, ttcri.change_content, owner_project_internal_name , owner_project_object_id   "
    "from t_task_change_request_item ttcri inner join t_project_task tpt on ttcri.task_internal_name = "
    "tpt.internal_name and ttcri.task_object_id = tpt.object_id inner join u_pmchangeform up on up.item_object_id = "
    "ttcri.object_id and up.item_internal_name  = ttcri.internal_name ";

CPrjUpgradeChangeFormStrategy2024::~CPrjUpgradeChangeFormStrategy2024() = default;

void CPrjUpgradeChangeFormStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    // The check runs before the transaction, so a run that already filled the middle table does
    // not copy the forms a second time.
    if (prj->GetUpgradeDatabase()->QueryCount(target, kMiddleTable) > 0) {
        KEL_LOG_ERROR(kFunction, std::string("middle table [") + kMiddleTable + "] is not empty!",
                      PrjMoverCode::GeneralError);
        return;
    }
    // A form is migrated with its task and the task's project: without either
    // middle table there is none to migrate, and the middle table stays empty
    // for a later run.
    for (const auto& [middle, fromClass] : {std::pair{"U_PMTASK", "PMTask"}, std::pair{"U_PMPROJECT", "PMProject"}})
        if (!prj->MiddleTableExists(target, middle, kFunction,
                                    std::string("the change forms are skipped. fromClass:") + fromClass))
            return;
    // All five steps share one transaction and must run in this order: the middle table first,
    // then the requests and items that join on it, then the links, and then the content rewrite,
    // which reads the new items.
    CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
        InsertClassToMiddleTable(handlerContext, migrationState.GetDBName(), migrationState.GetDBUser(), kMiddleTable);
        UpgradeRequestData(handlerContext, migrationState);
        UpgradeItemData(handlerContext, migrationState);
        BuildRequestItemRelation(handlerContext, migrationState);
        RepairSourceChangeContent(handlerContext, migrationState);
    });
}

void CPrjUpgradeChangeFormStrategy2024::InsertClassToMiddleTable(CHandlerContext& handlerContext,
                                                                 const std::string& dbName, const std::string& dbUser,
                                                                 const std::string& middleTable)
{
    // Runs on the handler context's connection, the current database, which reads the 2024 tables
    // through qualified names.
    CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(),
                               InsertMiddleTableSql(*SqlLayer(handlerContext), dbName, dbUser, middleTable));
}

// Each 2024 form row is joined to its task link, its task, and the task and project middle tables.
// Inner joins drop any form whose task or project was not migrated. A form linked to two tasks
// yields two rows, and so two requests. Each row draws two sequence values, one for the request's
// object_id and one for the item's.
std::string CPrjUpgradeChangeFormStrategy2024::InsertMiddleTableSql(CUpgradeDatabase2024& layer,
                                                                    const std::string& dbName,
                                                                    const std::string& dbUser,
                                                                    const std::string& middleTable)
{
    // Qualifies a 2024 table with dbName and dbUser so that the current connection can read it.
    auto qualified = [&](const char* table) { return layer.GetQualifiedTableName(dbName, dbUser, table); };
    // Gives a next-value expression that the database evaluates once per selected row.
    auto next = [&](const char* name) {
        return layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(name));
    };
    return "INSERT INTO " + CSqlIdentifier::Check(middleTable) +
           "(SOURCE_CLASS_ID,SOURCE_OBJECT_ID,INTERNAL_NAME,OBJECT_ID"
           ",ITEM_INTERNAL_NAME,ITEM_OBJECT_ID,SOURCE_TASK_CLASS_ID,SOURCE_TASK_OBJECT_ID,TASK_INTERNAL_NAME,"
           "TASK_OBJECT_ID,SOURCE_PROJECT_OBJECT_ID,PROJECT_INTERNAL_NAME,PROJECT_OBJECT_ID)"
           "SELECT tp.CLASS_ID, tp.OBJ_ID ,'task_change_request'," +
           next("task_change_request") + ",'task_change_request_item'," + next("task_change_request_item") +
           " ,tp2.CLASS_ID,tp2.OBJ_ID,up1.INTERNAL_NAME,up1.OBJECT_ID ,tp2.OWNERPROJECTID, up2.INTERNAL_NAME,"
           "up2.OBJECT_ID FROM " +
           qualified("t_pmchangeform") + " tp INNER JOIN " + qualified("t_pmtaskchangeformlink") +
           " tp1 ON tp.CLASS_ID = tp1.ROLEB_CLASS_ID AND tp.OBJ_ID =  tp1.ROLEB_ID INNER JOIN " +
           qualified("t_pmtask") +
           " tp2 ON tp2.CLASS_ID = tp1.ROLEA_CLASS_ID AND tp2.OBJ_ID =  tp1.ROLEA_ID INNER JOIN U_PMTASK up1 ON "
           "up1.SOURCE_OBJECT_ID =  tp2.OBJ_ID AND up1.SOURCE_CLASS_ID = tp2.CLASS_ID INNER JOIN  U_PMPROJECT up2 ON "
           "up2.SOURCE_OBJECT_ID = tp2.OWNERPROJECTID";
}

void CPrjUpgradeChangeFormStrategy2024::UpgradeRequestData(CHandlerContext& handlerContext,
                                                           CMigrationState& migrationState)
{
    // The insert columns pair position by position with the select list: the middle row's request
    // keys become the request's own keys, and its project keys become the owner project.
    UpgradeData(handlerContext, migrationState, "pmchangeform_to_request.json", "t_task_change_request",
                "m.object_id,m.internal_name,m.project_internal_name,m.project_object_id",
                "object_id, internal_name, owner_project_internal_name, owner_project_object_id");
}

void CPrjUpgradeChangeFormStrategy2024::UpgradeItemData(CHandlerContext& handlerContext,
                                                        CMigrationState& migrationState)
{
    // The item takes its own keys, its task's keys and, as owner, the request keys from the same
    // middle row, so each item belongs to the request made for the same pair.
    UpgradeData(handlerContext, migrationState, "pmchangeform_to_item.json", "t_task_change_request_item",
                "m.item_object_id,m.item_internal_name,m.task_internal_name,m.task_object_id,m.internal_name,"
                "m.object_id",
                "object_id,internal_name,task_internal_name,task_object_id,owner_task_change_request_internal_name,"
                "owner_task_change_request_object_id");
}

void CPrjUpgradeChangeFormStrategy2024::UpgradeData(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                                    const char* mappingFile, const char* targetTable,
                                                    const char* selectPrefix, const char* insertPrefix)
{
    PropertyList properties;
    // The mapping file is looked up under the version folder's projectmanagement/change_form
    // directory. The list stays empty when t_pmchangeform has no row; the statement then holds
    // only the prefix columns and selects nothing.
    CPrjUpgradeDataMgr2024(handlerContext, migrationState)
        .LoadClassProperties(
            migrationState.GetVersionUpgradeCfgPath() + "/projectmanagement/change_form/" + mappingFile, properties);
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    // The source table is always t_pmchangeform, read as "f", joined to the middle table, read as
    // "m".
    CPrjUpgradeDb2024::Execute(
        target, GeneratePropertySQL(*SqlLayer(handlerContext), target, migrationState.GetDBName(),
                                    migrationState.GetDBUser(), "m", "f", "t_pmchangeform", targetTable, kMiddleTable,
                                    properties, selectPrefix, insertPrefix));
}

std::string CPrjUpgradeChangeFormStrategy2024::GeneratePropertySQL(
    CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection, const std::string& dbName,
    const std::string& dbUser, const std::string& middleAlias, const std::string& sourceAlias,
    const std::string& sourceTable, const std::string& targetTable, const std::string& middleTable,
    const PropertyList& properties, const std::string& selectPrefix, const std::string& insertPrefix)
{
    // AppendProperties extends both strings from the property list, so after the call columns and
    // selectList hold the full insert and select lists.
    std::string columns = insertPrefix;
    std::string selectList = selectPrefix;
    // The expressions read the 2024 table as "f" and the middle table as "m".
    layer.AppendProperties(connection, properties, columns, selectList);
    // Aliases and table names pass CSqlIdentifier::Check before they are put into the SQL; only
    // the source table is qualified by the layer.
    const std::string& source = CSqlIdentifier::Check(sourceAlias);
    const std::string& middle = CSqlIdentifier::Check(middleAlias);
    // The join on obj_id and class_id gives one target row per middle row, so a form yields as
    // many rows as it has migrated tasks. For example: INSERT INTO t_task_change_request(...)
    // SELECT ... FROM <qualified t_pmchangeform> f INNER JOIN u_pmchangeform m ON
    // f.obj_id=m.source_object_id AND f.class_id=m.source_class_id.
    return "INSERT INTO " + CSqlIdentifier::Check(targetTable) + "(" + columns + ")" + " SELECT " + selectList +
           " FROM " + layer.GetQualifiedTableName(dbName, dbUser, sourceTable) + " " + source + " INNER JOIN " +
           CSqlIdentifier::Check(middleTable) + " " + middle + " ON " + source + ".obj_id=" + middle +
           ".source_object_id" + " AND " + source + ".class_id=" + middle + ".source_class_id";
}

void CPrjUpgradeChangeFormStrategy2024::BuildRequestItemRelation(CHandlerContext& handlerContext, CMigrationState&)
{
    CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(), BuildRelationSql(*SqlLayer(handlerContext)));
}

std::string CPrjUpgradeChangeFormStrategy2024::BuildRelationSql(CUpgradeDatabase2024& layer)
{
    // Adds one link per middle row, with the request as role A and the item as role B, each link
    // taking a new sequence id.
    return std::string("INSERT INTO t_task_change_request_to_item(internal_name, object_id, rolea_internal_name, "
                       "rolea_object_id, roleb_internal_name, roleb_object_id) SELECT 'task_change_request_to_item',") +
           layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName("task_change_request_to_item")) +
           ",internal_name, object_id, item_internal_name, item_object_id FROM " + kMiddleTable;
}

void CPrjUpgradeChangeFormStrategy2024::RepairSourceChangeContent(CHandlerContext& handlerContext, CMigrationState&)
{
    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    db.InitializeSQL(kRepairQuery);
    std::vector<std::shared_ptr<CEntity>> items;
    // The recordset is read to its end before anything is written, and then all items are updated
    // in one UpdateEntityList call.
    for (CRecordsetWrapper row(db.ExecuteSQLResult()); !row.IsEof(); row.MoveNext()) {
        std::string source = row.GetStringField("source_change_content");
        std::string change = row.GetStringField("change_content");
        // The source content is converted first because the change content is laid over the
        // converted source, not over the stored one.
        ConvertSourceChangeContent(source, row.GetStringField("owner_project_internal_name"),
                                   row.GetInt64Field("owner_project_object_id"),
                                   row.GetStringField("task_internal_name"), row.GetInt64Field("task_object_id"));
        ConvertChangeContent(change, source);
        // Each update entity carries only the item's key and the two rewritten contents.
        auto item = std::make_shared<CEntity>();
        item->SetInternalName(row.GetStringField("internal_name"));
        item->SetObjectId(row.GetInt64Field("object_id"));
        item->SetStringValue("source_change_content", source);
        item->SetStringValue("change_content", change);
        items.push_back(std::move(item));
    }
    CObjectPersistenceMgr persistence(handlerContext);
    UpdateEntityList(persistence, items);
}

void CPrjUpgradeChangeFormStrategy2024::ConvertSourceChangeContent(std::string& content,
                                                                   const std::string& projectName, int64_t projectId,
                                                                   const std::string& taskName, int64_t taskId)
{
    CJsonObject source = ParseContent(content);
    Rename(source);
    // These keys are set after Rename and overwrite any values of the same name already in the
    // stored content.
    source.SetInt64Value("object_id", taskId);
    source.SetStringValue("internal_name", taskName);
    source.SetInt64Value("owner_project_object_id", projectId);
    source.SetStringValue("owner_project_internal_name", projectName);
    source.SetStringValue("task_code", TaskCode(taskId));
    content = source.ToJson();
}

void CPrjUpgradeChangeFormStrategy2024::ConvertChangeContent(std::string& content, const std::string& sourceContent)
{
    const CJsonObject change = ParseContent(content);
    CJsonObject converted = ParseContent(sourceContent);
    std::vector<std::string> keys;
    change.GetAllKey(keys);
    // Members of the change overwrite those of the source. Renaming afterwards lets an old key
    // from the change reach its new name: source {"planned_end_datetime":A} with change
    // {"planendtime":B} gives planned_end_datetime B.
    for (const std::string& key : keys) converted.SetGeneralValue(key, change.GetGeneralValue(key));
    Rename(converted);
    content = converted.ToJson();
}
