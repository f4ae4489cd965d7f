/*
 * Migrates the 2024 process task types and tasks into the new database, then links the tasks to
 * parts and performers. Invoke first calls UpgradeProcessTaskType, which counts the 2024 types and
 * stops the whole step when there are none. Otherwise it inserts each type name the new type table
 * lacks, with its filter condition rewritten by ConvertFilterCondition, and hangs unlinked types
 * under root 0. Invoke then runs the class copy. While u_process_task exists and the marker is
 * absent, one transaction renames the tasks, adds their input and performer links and writes the
 * marker. The static builders only return SQL text; the two methods run it.
 */
#include "UpgradeProcessTask2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeInfoHelper2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

#include <exception>
#include <vector>

namespace {

// Registers the strategy with the registry under its class name during static initialization.
const CStrategyRegistration<CUpgradeProcessTask2024> s_registration("CUpgradeProcessTask2024");

const char* const kInvoke = "CUpgradeProcessTask2024::Invoke";
// Function name given to CPlatformCall::Check for the begin and commit of the type transaction.
const char* const kUpgradeTypes = "CUpgradeProcessTask2024::UpgradeProcessTaskType";
const char* const kTypeTable = "t_process_task_type";
const char* const kTaskMiddleTable = "u_process_task";
const char* const kTaskNameTable = "u_task_update_name";
const char* const kPersonMiddleTable = "u_person";
// Key checked by IsUpgraded before the renaming and links, and recorded inside their transaction.
const char* const kNamesAndLinksMarker = "process_task_names_and_links";

using Db = CUpgradeDatabase2024;
using PropertyList = std::vector<std::shared_ptr<CMetaProperty2024>>;
// Lower-case 2024 property name -> lower-case new name, from the part mapping.
using PropertyNameMap = std::map<std::string, std::string>;

// Takes its argument by value, so the caller's string is left as it was.
std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// Compares whole words, so a longer word that starts with a shorter one in the table never matches
// the shorter entry. Any word not in the table, including an empty one, becomes "eq".
std::string ConvertOperator(const std::string& word)
{
    static const std::pair<const char*, const char*> table[] = {
        {"大于", "gt"},   {"小于", "lt"},    {"大于等于", "gte"}, {"小于等于", "lte"}, {"等于", "eq"},
        {"不等于", "neq"}, {"包含", "in"}, {"前包含", "lin"},   {"后包含", "rin"},
    };
    for (const auto& [from, to] : table)
        if (word == from) return to;
    return "eq";
}

// The new property name of a display name of "PBOMPart"; a name no property
// shows is kept as it is.
std::string ConvertProperty(const std::string& displayName, const PropertyList& properties,
                            const PropertyNameMap& names)
{
    // Only the first property with that display name counts. Its internal name is lower-cased and
    // then looked up among the part.json renames. Example: a property shown under that display
    // name with internal name WeightKg, mapped to weight, gives "weight"; if unmapped it gives
    // "weightkg".
    for (const auto& property : properties) {
        if (property->GetDisplayName() != displayName) continue;
        const std::string name = Lower(property->GetInternalName());
        const auto mapped = names.find(name);
        return mapped == names.end() ? name : mapped->second;
    }
    // The display name comes back unchanged, without lower-casing.
    return displayName;
}

// The new filter condition of a 2024 "FilterCondition" text. What cannot be
// read ends the conversion with the conditions converted so far: a type is
// migrated whatever its condition holds.
std::string ConvertFilterCondition(const std::string& text, const PropertyList& properties,
                                   const PropertyNameMap& names)
{
    // Declared outside the try, so the items appended before an exception are still serialized;
    // when nothing could be read the result is an empty object.
    CJsonObject converted;
    try {
        CJsonObject source;
        source.CreateFrom(text);
        for (const auto& condition : GetJsonObjectList(source, "conditions")) {
            const std::string property = condition->GetStringValue("dsp_property");
            const std::string op = condition->GetStringValue("operator");
            const std::string value = condition->GetStringValue("value");
            // Any logic word other than the one tested here, including a missing one, gives "or".
            const std::string logic = condition->GetStringValue("logic_operator") == "并且" ? "and" : "or";
            // Each 2024 condition appends one item to the "condition" list, always with
            // internal_name "part".
            auto item = AllocateObjectListValueUniquePtr(converted, "condition");
            item->SetStringValue("internal_name", "part");
            item->SetStringValue("property", ConvertProperty(property, properties, names));
            item->SetStringValue("operator", ConvertOperator(op));
            item->SetStringValue("value", value);
            item->SetStringValue("logic_operator", logic);
        }
    } catch (const std::exception&) {
    }
    return converted.ToJson();
}

// The name of a task: its type's for a type id of the map, else its own.
std::string BuildTaskNameCaseSql(const CUpgradeProcessTask2024::TypeNameMap& types, DBType type,
                                 const std::string& alias)
{
    // Compares the task's type column with each type id written as text in that database's own
    // syntax, in the map's name order. Example on Oracle with {"Weld": 12}: " CASE  WHEN a.type =
    // TO_CHAR(12) THEN N'Weld' ELSE a.name END ". On a database type not named here the bare
    // number 12 is compared.
    std::string sql = " CASE ";
    for (const auto& [name, id] : types) {
        const std::string number = std::to_string(id);
        std::string key = number;
        if (type == DBTYPE_SQLSERVER) key = "CAST(" + number + " AS VARCHAR)";
        if (type == DBTYPE_ORACLE) key = "TO_CHAR(" + number + ")";
        if (type == DBTYPE_POSTGRESQL) key = "CAST(" + number + " AS TEXT)";
        sql += " WHEN " + alias + ".type = " + key + " THEN " + Db::TextLiteral(type == DBTYPE_ORACLE ? "N'" : "'", name);
    }
    return sql + " ELSE " + alias + ".name END ";
}

void Log(const std::string& text)
{
    // Every message, including the SQL traces of Invoke, is printed at error level under the
    // Invoke name.
    CLog::Print(__FILE__, __LINE__, kInvoke, "errormsg", KELLogLevel::Error, text);
}

// Nothing is caught here, so a failed statement propagates to the caller and ends the step.
void Run(CDatabaseWrapper& db, const std::string& sql)
{
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

}  // namespace

CUpgradeProcessTask2024::~CUpgradeProcessTask2024() = default;

std::string CUpgradeProcessTask2024::TypeNameCondition(DBType type, const std::string& name)
{
    return "where name = " + Db::TextLiteral(type == DBTYPE_ORACLE ? "N'" : "'", name);
}

std::string CUpgradeProcessTask2024::InsertTypeSql(CUpgradeDatabase2024& layer)
{
    // object_id is drawn from the process_task_type sequence inside the statement. The two "?" are
    // bound in the order of AddParameter: first the name, then the converted condition.
    return "insert into t_process_task_type(object_id, internal_name, name, filter_condition_setting) values(" +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("process_task_type")) + ", 'process_task_type',?, ?)";
}

std::string CUpgradeProcessTask2024::InsertTypeLinksSql(CUpgradeDatabase2024& layer)
{
    // Adds one link for each type that is nobody's roleb, with rolea_object_id 0. A type already
    // linked is skipped, so running it again adds nothing.
    return "insert into t_process_task_type_to_child(object_id, internal_name, rolea_object_id, rolea_internal_name, "
           "roleb_object_id, roleb_internal_name) select " +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("process_task_type_to_child")) +
           ", 'process_task_type_to_child', 0, 'process_task_type', p.object_id,'process_task_type' from "
           "t_process_task_type p where not exists (select 1 from t_process_task_type_to_child where "
           "roleb_object_id=p.object_id)";
}

std::string CUpgradeProcessTask2024::CreateTaskNameTableSql(DBType type)
{
    // The name column takes the database's national or plain text type, so it can hold any type or
    // task name up to 256 characters.
    const char* nameType = type == DBTYPE_SQLSERVER ? "nvarchar(256)"
                           : type == DBTYPE_ORACLE  ? "nvarchar2(256)"
                                                    : "varchar(256)";
    return std::string("create table u_task_update_name(object_id int NOT NULL, name ") + nameType + ")";
}

std::string CUpgradeProcessTask2024::InsertTaskNamesSql(DBType type, const TypeNameMap& types,
                                                        const std::string& taskTable)
{
    // The inner join with u_process_task on source_object_id limits the rows to copied tasks and
    // keys them by the new object_id.
    return "insert into u_task_update_name(object_id, name) select b.object_id, " +
           BuildTaskNameCaseSql(types, type, "a") + " from " + taskTable +
           " a inner join u_process_task b on a.obj_id=b.source_object_id";
}

std::string CUpgradeProcessTask2024::RenameTasksSql(DBType type)
{
    // SQL Server form: UPDATE ... FROM with a join. In all three forms a task without a
    // u_task_update_name row keeps its name; on Oracle this is done by the WHERE EXISTS.
    if (type == DBTYPE_SQLSERVER)
        return "UPDATE t_project_task SET name = u_task_update_name.name  FROM t_project_task INNER JOIN "
               "u_task_update_name ON t_project_task.object_id = u_task_update_name.object_id";
    // Oracle refuses a ";" at the end of a statement sent on its own.
    if (type == DBTYPE_ORACLE)
        return "UPDATE t_project_task SET name = (SELECT name FROM u_task_update_name WHERE "
               "u_task_update_name.object_id = t_project_task.object_id) WHERE EXISTS(SELECT 1 FROM "
               "u_task_update_name WHERE u_task_update_name.object_id = t_project_task.object_id)";
    // UPDATE ... FROM form, used for every database type other than SQL Server and Oracle.
    return "UPDATE t_project_task SET name = u_task_update_name.name FROM u_task_update_name WHERE "
           "t_project_task.object_id = u_task_update_name.object_id;";
}

std::string CUpgradeProcessTask2024::InsertInputLinksSql(CUpgradeDatabase2024& layer, const std::string& linkTable,
                                                         const std::string& workTable)
{
    // a is the copied task, and b is the 2024 task-to-input link, with rolea_id the 2024 task and
    // roleb_id the 2024 process part. c is the work-table row of that process part, and its
    // new_object_id is the part it became. An input not listed in the work table gives no link.
    return "INSERT INTO t_project_task_to_inputable_object(internal_name, object_id, rolea_object_id, "
           "rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_inputable_object'," +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("project_task_to_inputable_object")) +
           ",a.object_id,'project_task', c.new_object_id,'part' FROM u_process_task a inner join " + linkTable +
           " b on a.source_object_id=b.rolea_id inner join " + workTable + " c on b.roleb_id=c.original_object_id";
}

std::string CUpgradeProcessTask2024::InsertPerformerLinksSql(CUpgradeDatabase2024& layer,
                                                             const std::string& taskTable)
{
    // Joins through the 2024 task's executorpersonid to the u_person row with that
    // source_object_id. A task with no matching person gets no performer link.
    return "INSERT INTO t_project_task_to_performer(internal_name, object_id, rolea_object_id, "
           "rolea_internal_name,roleb_object_id, roleb_internal_name) SELECT 'project_task_to_performer'," +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("project_task_to_performer")) +
           ",a.object_id,'project_task', c.object_id,'person' FROM u_process_task a inner join " + taskTable +
           " b on a.source_object_id=b.obj_id inner join u_person  c on b.executorpersonid=c.source_object_id";
}

void CUpgradeProcessTask2024::UpgradeProcessTaskType(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                                     int32_t& typeCount)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    // legacy is the 2024 connection, used only to count and read the types; all writes go through
    // the handler context's connection.
    const std::shared_ptr<CDBConnection> legacy = migrationState.GetDatabaseConnection();
    const DBType type = handlerContext.GetDatabaseType();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    const std::string typeTable = layer->GetQualifiedTableName(
        migrationState.GetDBName(), migrationState.GetDBUser(), meta->GetClass("process_task_type")->GetTableName());
    // Written before any other work, so Invoke can stop on zero without reading anything else.
    typeCount = static_cast<int32_t>(layer->QueryCount(legacy, typeTable));
    if (typeCount == 0) return;

    // PBOMPart's property display names plus the lower-cased from/to pairs of part.json turn each
    // condition's display name into a new property name.
    const PropertyList properties = meta->GetClass("PBOMPart")->GetProperties();
    CJsonObject partMapping;
    partMapping.CreateFromFile(migrationState.GetVersionUpgradeCfgPath() + "/part/part.json");
    PropertyNameMap names;
    for (const auto& item : TryGetJsonObjectList(partMapping, "properties").second)
        names.emplace(Lower(item->GetStringValue("from_property")), Lower(item->GetStringValue("to_property")));

    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    CDatabaseWrapper source(legacy);
    // This read runs on the 2024 connection, outside the transaction begun below.
    source.InitializeSQL("select * from " + typeTable + " order by obj_id");
    CRecordsetWrapper rs(source.ExecuteSQLResult());

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kUpgradeTypes);
    CDatabaseWrapper db(target);
    // The name check sees the inserts before it: of several types of one
    // name, the first in obj_id order is the one migrated.
    for (; !rs.IsEof(); rs.MoveNext()) {
        const std::string name = rs.GetStringField("name");
        if (layer->QueryCountByWhereSql(target, kTypeTable, TypeNameCondition(type, name)) != 0) continue;
        db.InitializeSQL(InsertTypeSql(*layer));
        db.AddParameter("name", name);
        // Converted row by row; unreadable text is stored as whatever converted before the failure
        // and does not stop the insert.
        db.AddParameter("condition", ConvertFilterCondition(rs.GetStringField("FilterCondition"), properties, names));
        db.ExecuteSQL();
    }
    // Runs after every insert and before the commit, so the new types are linked under the root in
    // the same transaction.
    Run(db, InsertTypeLinksSql(*layer));
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kUpgradeTypes);
}

void CUpgradeProcessTask2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const DBType type = handlerContext.GetDatabaseType();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    // The 2024 task-to-input link table that InsertInputLinksSql joins through.
    const std::string linkTable =
        layer->GetQualifiedTableName(dbName, dbUser, meta->GetLink("process_task_to_input_object")->GetTableName());

    int32_t typeCount = 0;
    UpgradeProcessTaskType(handlerContext, migrationState, typeCount);
    if (typeCount == 0) return;

    // The copy runs only while no task has task_creation_source 'process', so it does not repeat
    // after a copy that succeeded.
    if (layer->QueryCountByWhereSql(target, "t_project_task", " where task_creation_source='process'") == 0)
        CUpgradeDataMgr2024(handlerContext, migrationState)
            .UpgradeClass(migrationState.GetVersionUpgradeCfgPath() + "/processtask/processtask.json");
    // u_process_task pairs the new task ids with their 2024 ids. Without it there is nothing to
    // rename or link.
    if (!layer->ExistTable(target, kTaskMiddleTable)) return;
    // The copy above commits on its own; what follows is done once, with
    // its marker, so that a failure here leaves it to the next run.
    const CUpgradeInfoHelper2024 info;
    if (info.IsUpgraded(target, kNamesAndLinksMarker)) return;

    CDatabaseWrapper db(target);
    // Created only if absent and before the transaction begins, so a later run reuses the table.
    if (!layer->ExistTable(target, kTaskNameTable)) Run(db, CreateTaskNameTableSql(type));
    const std::string typeTable =
        layer->GetQualifiedTableName(dbName, dbUser, meta->GetClass("process_task_type")->GetTableName());
    const std::string taskTable =
        layer->GetQualifiedTableName(dbName, dbUser, meta->GetClass("process_task")->GetTableName());
    TypeNameMap types;
    CDatabaseWrapper source(migrationState.GetDatabaseConnection());
    // In obj_id order, so that of several types of one name every run takes
    // the same.
    source.InitializeSQL("select obj_id, name from " + typeTable + " order by obj_id");
    // emplace keeps the first row of each name. Because rows come in obj_id order, that is the
    // smallest obj_id.
    for (CRecordsetWrapper rs(source.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext())
        types.emplace(rs.GetStringField("name"), rs.GetInt32Field("obj_id"));

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kInvoke);
    Run(db, InsertTaskNamesSql(type, types, taskTable));
    Run(db, RenameTasksSql(type));
    // The two work tables hold the new parts and the mapped parts of the process-part strategy.
    // Each one present adds the task links for its kind of part.
    for (const char* workTable : {"u_need_insert_part", "u_need_update_part"}) {
        if (!layer->ExistTable(target, workTable)) {
            Log(std::string("table is not exist name = ") + workTable);
            continue;
        }
        const std::string sql = InsertInputLinksSql(*layer, linkTable, workTable);
        Log("insert project_task_to_inputable_object sql = " + sql);
        Run(db, sql);
    }
    if (layer->ExistTable(target, kPersonMiddleTable)) {
        const std::string sql = InsertPerformerLinksSql(*layer, taskTable);
        Log("insert project_task_to_performer sql = " + sql);
        Run(db, sql);
    } else {
        Log(std::string("table is not exist name = ") + kPersonMiddleTable);
    }
    // Recorded inside the transaction, so the marker is kept only if the commit of the names and
    // links succeeds.
    info.RecordUpgradeInfo(target, kNamesAndLinksMarker);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kInvoke);
}
