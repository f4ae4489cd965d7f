/*
 * Turns each 2024 raw-material classification into a "raw_material" object classification and
 * moves its materials, formulas and parameters onto it. Invoke stops at once when the 2024
 * classification table is empty. Before checking its marker, it links unlinked man-hour
 * classifications under root 0 on every run. The marked part runs in one transaction. For each
 * name it finds or stores a classification through the persistence service and repoints the three
 * tables with OfClassification, renaming listed formula names and parameter sources. It then adds
 * auxiliary-material links behind a savepoint, sets every LATEST_FLAG, and records the marker.
 */
#include "UpgradeRawMaterialClassificationStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeInfoHelper2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/query.h"

#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

namespace {

// Registers the strategy with the registry under its class name during static initialization.
const CStrategyRegistration<CUpgradeRawMaterialClassificationStrategy2024> s_registration(
    "CUpgradeRawMaterialClassificationStrategy2024");

const char* const kInvoke = "CUpgradeRawMaterialClassificationStrategy2024::Invoke";
const char* const kCreate = "CUpgradeRawMaterialClassificationStrategy2024::CreateRawMaterialClassification";
// Store function of the persistence service for object_classification, posted to by
// CreateRawMaterialClassification.
const char* const kStorePath = "/api/persistence/nodes/internal_name/object_classification/func/store";
const char* const kClassification = "object_classification";
const char* const kOwner = "raw_material";
// Marker that Invoke checks after the man-hour links and records just before the commit.
const char* const kDoneMarker = "raw_material_classification";
// One savepoint name, shared by SavepointSql and RollbackToSavepointSql.
const char* const kSavepoint = "aux_material_links";

using Db = CUpgradeDatabase2024;

// A text literal of the CASE fragments: N-prefixed on Oracle.
std::string Literal(DBType type, const std::string& text)
{
    return Db::TextLiteral(type == DBTYPE_ORACLE ? "N'" : "'", text);
}

// ",column = case when column = 'a' then 'b' when ... else column end".
std::string RenameCase(DBType type, const std::string& column,
                       std::initializer_list<std::pair<const char*, const char*>> renames)
{
    // Example with column "name" and the pair ('a','b'): ",name = case when name = 'a' then 'b'
    // else name end". Values not listed stay unchanged.
    std::string sql = "," + column + " = case";
    for (const auto& [from, to] : renames)
        sql += " when " + column + " = " + Literal(type, from) + " then " + Literal(type, to);
    return sql + " else " + column + " end";
}

// " where object_id in (...)": the 2024 rows of one classification.
std::string OfClassification(const std::string& oldId, const std::string& table, const std::string& linkTable)
{
    // Selects the 2024 rows that the link table ties, as roleb_id, to classification oldId. The
    // new rows are matched by object_id to those 2024 obj_ids. Example with oldId "7": "... where
    // b.rolea_id=7)".
    return " where object_id in (select a.obj_id from " + table + " a inner join " + linkTable +
           " b on a.obj_id=b.roleb_id where b.rolea_id=" + oldId + ")";
}

void Run(CDatabaseWrapper& db, const std::string& sql)
{
    db.InitializeSQL(sql);
    db.ExecuteSQL();
}

// The stored "raw_material" classification of the name with the smallest id,
// or an empty pointer.
std::shared_ptr<CEntity> FindClassification(CHandlerContext& handlerContext, const std::string& name)
{
    // Two clauses joined with "and": owner_internal_name equals raw_material, and name equals the
    // given name.
    CSimpleQueryStrategy strategy;
    strategy.SetQueryClass(kClassification);
    for (const auto& [property, value] : {std::pair<const char*, std::string>("owner_internal_name", kOwner),
                                          std::pair<const char*, std::string>("name", name)}) {
        const auto clause = strategy.AllocateClauseSharedPtr();
        clause->SetProperty(property);
        clause->SetOperator("=");
        clause->SetCondition(value);
        clause->SetLogicalOperator("and");
    }
    std::vector<std::shared_ptr<CEntity>> found;
    CSimpleQuery(handlerContext).Query(strategy, found);
    // Takes the first entity the query returns.
    return found.empty() ? nullptr : found.front();
}

}  // namespace

CUpgradeRawMaterialClassificationStrategy2024::~CUpgradeRawMaterialClassificationStrategy2024() = default;

std::shared_ptr<CEntity> CUpgradeRawMaterialClassificationStrategy2024::CreateRawMaterialClassification(
    const std::string& name)
{
    CGlobalContext& global = CGlobalContext::Instance();
    std::string address;
    // Finds the persistence service's address through service discovery. A failed discovery is
    // passed to Check under the discovery call's name.
    CPlatformCall::Check(global.GetSDInterface()->Discover("persistence", global.GetAffinityLabel(),
                                                           global.GetAntiAffinityLabel(), address),
                         "KELCONTEXT->GetSDInterface()->Discover(persistence)", kCreate);
    const std::shared_ptr<CJsonObject> token = global.GetServerToken(std::make_shared<CEntity>());

    CJsonObject request;
    {
        // Only the name and owner are set on the new entity; cls_properties is added as an empty
        // object.
        const auto entity = AllocateObjectValueUniquePtr<CEntity>(request, "entity");
        entity->SetInternalName(kClassification);
        entity->SetStringValue("name", name);
        entity->SetStringValue("owner_internal_name", kOwner);
        AllocateObjectValueUniquePtr(*entity, "cls_properties");
    }
    {
        const auto links = AllocateObjectValueUniquePtr(request, "links");
        // Only the role A side is set, as group 0, under the link's own internal name.
        const auto link = AllocateObjectValueUniquePtr<CLink>(*links, "object_classification_group_to_classification");
        link->SetInternalName("object_classification_group_to_classification");
        link->SetRoleAId(0);
        link->SetRoleAInternalName("object_classification_group");
    }
    CJsonObject reply;
    // The store goes through the service, not through the database transaction of Invoke, so a
    // rollback there does not remove it.
    CPlatformCall::Check(CHttpRequest::Post(address, kStorePath, token, request, reply),
                         std::string("CHttpRequest::Post url=") + kStorePath, kCreate);
    // The stored entity is read back from the reply's "entity" member; its id becomes the new
    // cls_id.
    return GetJsonObject<CEntity>(reply, "entity");
}

std::string CUpgradeRawMaterialClassificationStrategy2024::InsertManHourLinksSql(CUpgradeDatabase2024& layer)
{
    // Links each copied man-hour classification whose ration_classification_type is empty or null
    // under rolea 0. The NOT IN check leaves out ones that already have a link, so the statement
    // can run on every call.
    return "insert into T_RATION_CLASSIFICATION_TO_CHILD(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,ROLEA_OBJECT_ID,"
           "ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'ration_classification_to_child'," +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("ration_classification_to_child")) +
           ",'manhour_classification',0,'manhour_classification',a.OBJECT_ID from T_MANHOUR_CLASSIFICATION a inner "
           "join U_manhourclassification b on a.object_id=b.object_id where (a.ration_classification_type='' or "
           "a.ration_classification_type is null) and a.object_id not in (select distinct roleb_object_id from "
           "T_RATION_CLASSIFICATION_TO_CHILD where ROLEA_INTERNAL_NAME='manhour_classification')";
}

std::string CUpgradeRawMaterialClassificationStrategy2024::UpdateMaterialsSql(const std::string& newId,
                                                                             const std::string& oldId,
                                                                             const std::string& materialTable,
                                                                             const std::string& linkTable)
{
    // Points every migrated raw material of the 2024 classification oldId at the new
    // classification newId.
    return "update t_raw_material set cls_id = " + newId + OfClassification(oldId, materialTable, linkTable);
}

std::string CUpgradeRawMaterialClassificationStrategy2024::UpdateFormulasSql(DBType type, const std::string& newId,
                                                                            const std::string& oldId,
                                                                            const std::string& formulaTable,
                                                                            const std::string& linkTable)
{
    // Besides the new cls_id, the six listed formula names are replaced; any other name is kept.
    return "update t_raw_material_formula set cls_id = " + newId +
           RenameCase(type, "name",
                      {{"毛坯重量", "毛重(rough_weight)"},
                       {"定额重量", "定额重量(ration_weight)"},
                       {"材料利用率", "利用率(utilization_rate)"},
                       {"长度", "长(length)"},
                       {"宽度", "宽(width)"},
                       {"厚度", "厚(height)"}}) +
           OfClassification(oldId, formulaTable, linkTable);
}

std::string CUpgradeRawMaterialClassificationStrategy2024::UpdateParametersSql(DBType type, const std::string& newId,
                                                                              const std::string& oldId,
                                                                              const std::string& parameterTable,
                                                                              const std::string& linkTable)
{
    // Besides the new cls_id, the four listed raw_material_source values are replaced; any other
    // value is kept.
    return "update t_raw_material_param set cls_id = " + newId +
           RenameCase(type, "raw_material_source",
                      {{"材料定额", "材料定额(material_ration)"},
                       {"原材料", "原材料(raw_material)"},
                       {"零件", "零件(part)"},
                       {"工艺", "工艺(process)"}}) +
           OfClassification(oldId, parameterTable, linkTable);
}

// A ration several parts use is reached once per part: each pair of ends is
// taken once (ids are drawn over the distinct pairs).
std::string CUpgradeRawMaterialClassificationStrategy2024::InsertAuxMaterialLinksSql(CUpgradeDatabase2024& layer)
{
    // Role A is the ration reached through a part link, and role B is each raw material whose
    // ITEM_CODE equals the ration's AUX_MATERIAL_CODE. If two materials share a code, one ration
    // gets two links. Pairs the table already holds are skipped.
    return "insert into T_aux_material_ration_to_ration_material(INTERNAL_NAME,OBJECT_ID,ROLEA_INTERNAL_NAME,"
           "ROLEA_OBJECT_ID,ROLEB_INTERNAL_NAME,ROLEB_OBJECT_ID) select 'aux_material_ration_to_ration_material', " +
           layer.GetSequenceNextValueSql(Db::GetSequenceName("aux_material_ration_to_ration_material")) +
           ", x.ROLEA_INTERNAL_NAME, x.ROLEA_OBJECT_ID, x.ROLEB_INTERNAL_NAME, x.ROLEB_OBJECT_ID from (select distinct "
           "a.ROLEB_INTERNAL_NAME ROLEA_INTERNAL_NAME, a.ROLEB_OBJECT_ID ROLEA_OBJECT_ID, c.INTERNAL_NAME "
           "ROLEB_INTERNAL_NAME, c.OBJECT_ID ROLEB_OBJECT_ID from "
           "T_PART_TO_AUX_MATERIAL_RATION a inner join T_AUX_MATERIAL_RATION b on a.ROLEB_OBJECT_ID=b.OBJECT_ID and "
           "a.ROLEB_INTERNAL_NAME=b.INTERNAL_NAME inner join T_RAW_MATERIAL c on b.AUX_MATERIAL_CODE=c.ITEM_CODE "
           "where b.AUX_MATERIAL_CODE is not null and not exists( SELECT 1 FROM "
           "T_aux_material_ration_to_ration_material d WHERE d.ROLEA_OBJECT_ID=a.ROLEB_OBJECT_ID and "
           "d.ROLEB_OBJECT_ID=c.OBJECT_ID)) x";
}

std::string CUpgradeRawMaterialClassificationStrategy2024::UpdateLatestFlagSql(CUpgradeDatabase2024& layer)
{
    // Has no where clause, so every part-to-ration link gets the flag, including links made before
    // this step.
    return "update T_PART_TO_AUX_MATERIAL_RATION set LATEST_FLAG=" + layer.GetBoolLiteral("$true");
}

std::string CUpgradeRawMaterialClassificationStrategy2024::SavepointSql(DBType type)
{
    // SQL Server names a savepoint with SAVE TRANSACTION; the other databases use SAVEPOINT.
    return std::string(type == DBTYPE_SQLSERVER ? "SAVE TRANSACTION " : "SAVEPOINT ") + kSavepoint;
}

std::string CUpgradeRawMaterialClassificationStrategy2024::RollbackToSavepointSql(DBType type)
{
    return std::string(type == DBTYPE_SQLSERVER ? "ROLLBACK TRANSACTION " : "ROLLBACK TO SAVEPOINT ") + kSavepoint;
}

void CUpgradeRawMaterialClassificationStrategy2024::Invoke(CHandlerContext& handlerContext,
                                                           CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    // Bare table name, used only for the emptiness check on the 2024 connection.
    const std::string table = meta->GetClass("rawmaterialclassification")->GetTableName();
    const DBType type = handlerContext.GetDatabaseType();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(type);
    // The 2024 login reaches its own tables by their bare names.
    if (layer->QueryCount(migrationState.GetDatabaseConnection(), table) == 0) return;

    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    CDatabaseWrapper db(target);
    // Without 2024 man-hour classifications their copy made no middle table.
    const std::string manHours = Db::GetMiddleTableName("manhourclassification");
    // The man-hour links run before the marker check, outside the transaction below.
    if (layer->ExistTable(target, manHours))
        Run(db, InsertManHourLinksSql(*layer));
    else
        CLog::Print(__FILE__, __LINE__, kInvoke, "infomsg", KELLogLevel::Info,
                    "midTable " + manHours +
                        " is not exist, the man-hour classification links are skipped. "
                        "fromClass:manhourclassification");

    const CUpgradeInfoHelper2024 info;
    // Everything below runs once; a run that failed before its commit leaves it to the next run.
    if (info.IsUpgraded(target, kDoneMarker)) return;

    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    // The classification and material tables below are reached by their 2024 qualified names
    // through the new database's connection.
    auto qualified = [&](const char* name) { return layer->GetQualifiedTableName(dbName, dbUser, name); };
    // Byte order of the names; of several rows of one name the smallest
    // obj_id, so that a repeated run takes the same.
    std::map<std::string, int32_t> classifications;
    db.InitializeSQL("select distinct obj_id, name from " + qualified("T_RawMaterialClassification") +
                     " order by obj_id");
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        const std::string name = rs.GetStringFieldByIndex(1);
        // Rows named as either literal are left out, so their materials, formulas and parameters
        // are not repointed here.
        if (name == "原材料" || name == "辅材") continue;
        classifications.emplace(name, rs.GetInt32FieldByIndex(0));
    }
    const std::string materials = qualified("T_plmrawmaterial");
    const std::string materialLinks = qualified("T_RawMaterialClassMaterial");
    const std::string formulaLinks = qualified("T_RawMaterialClassFormula");
    const std::string formulas = qualified("T_RawMaterialFormula");
    const std::string parameterLinks = qualified("T_RawMaterialClassParam");
    const std::string parameters = qualified("T_RawMaterialParam");

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kInvoke);
    // The map iterates in byte order of names, so classifications are found or stored in that
    // order.
    for (const auto& [name, id] : classifications) {
        // A classification stored by a run that failed afterwards is taken
        // again rather than stored twice.
        std::shared_ptr<CEntity> classification = FindClassification(handlerContext, name);
        // Stores a classification only when the query found none with that name and owner.
        if (!classification) classification = CreateRawMaterialClassification(name);
        const std::string newId = classification->GetObjectIdString();
        // The 2024 id is written into the where clauses as a number, and newId is written as the
        // cls_id.
        const std::string oldId = std::to_string(id);
        Run(db, UpdateMaterialsSql(newId, oldId, materials, materialLinks));
        Run(db, UpdateFormulasSql(type, newId, oldId, formulas, formulaLinks));
        Run(db, UpdateParametersSql(type, newId, oldId, parameters, parameterLinks));
    }

    // A failed statement aborts a PostgreSQL transaction: only the savepoint
    // lets the work above be committed after a failure here.
    Run(db, SavepointSql(type));
    try {
        // Both statements follow the savepoint, so a failure in either one undoes them together.
        Run(db, InsertAuxMaterialLinksSql(*layer));
        Run(db, UpdateLatestFlagSql(*layer));
    } catch (const CKELException& e) {
        KEL_LOG_ERROR(kInvoke, "auxiliary material ration links not made: " + e.GetDescription(), e.GetCode());
        Run(db, RollbackToSavepointSql(type));
    }
    // Recorded inside the transaction, so the marker is kept only if the commit succeeds.
    info.RecordUpgradeInfo(target, kDoneMarker);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kInvoke);
}
