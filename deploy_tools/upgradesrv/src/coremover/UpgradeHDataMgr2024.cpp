/*
 * Migrates the history tables of base-data classes, files and links, and fixes snapshot owners.
 * Each Upgrade method opens its mapping file and returns for elements with the DisableSnapshot
 * behaviour, except file classes. It then asks NeedsHistoryMigration whether the history still
 * needs copying, and only then is the element fully planned. Inside one InTransaction call the
 * element's middle tables are created if missing, filled with plain and snapshot-owner rows, and
 * the history is copied. The LoadHProperties methods run the same checks but hand the plan back
 * through out-parameters instead of migrating.
 */
#include "UpgradeHDataMgr2024.h"

#include "EmptyTable.h"
#include "ClassIdSql.h"
#include "NewMetaDictionary.h"
#include "kel/sqlidentifier.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"

#include <utility>
#include <vector>

namespace {

using Db = CUpgradeDatabase2024;
using ClassPtr = std::shared_ptr<CMetaClass2024>;

// The 2024 classes whose objects own snapshots, in the order their history
// rows are mapped.
std::vector<ClassPtr> SnapshotOwners(const CMetaDictionary2024& meta)
{
    // BOM first, then Snapshot; each history middle-table insert below is followed by one
    // snapshot-owner insert per class in this order.
    return {meta.GetClass("BOM"), meta.GetClass("Snapshot")};
}

}  // namespace

CUpgradeHDataMgr2024::CUpgradeHDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeHDataMgr2024::CUpgradeHDataMgr2024(const CUpgradeHDataMgr2024& other) = default;

CUpgradeHDataMgr2024::~CUpgradeHDataMgr2024() = default;

// An empty 2024 history table is logged and returns false before any plan field is set. Otherwise
// it names both middle tables and copies the 2024 database name and user into the plan. It records
// whether the class or link middle table exists on the target connection and returns the negation
// of IsMigrated, which is given the history middle table, the 2024 row count and
// history.hMiddleTableExists; the transaction code later reads that flag to decide whether to
// create the history middle table.
bool CUpgradeHDataMgr2024::NeedsHistoryMigration(CUpgradeDatabase2024& layer, ElementPlan& plan,
                                                 HistoryPlan& history, const std::string& label,
                                                 const char* historyCountName, const char* function)
{
    // The 2024 login reaches its own tables by their bare names.
    const int64_t historyCount = layer.QueryCount(GetMigrationState().GetDatabaseConnection(), history.fromHTable);
    if (historyCount == 0) {
        LogEmptyTable(function, history.fromHTable, label + plan.fromName);
        return false;
    }
    plan.middleTable = Db::GetMiddleTableName(plan.fromName);
    history.hMiddleTable = Db::GetMiddleHTableName(plan.fromName);
    plan.dbName = GetMigrationState().GetDBName();
    plan.dbUser = GetMigrationState().GetDBUser();
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    history.middleTableExists = layer.ExistTable(connection, plan.middleTable);
    return !IsMigrated(layer, connection, history.hMiddleTable, historyCount, label + plan.fromName, function,
                       history.hMiddleTableExists, historyCountName, "middleHDataCount");
}

// Wraps NeedsHistoryMigration with a fresh layer and a local HistoryPlan. The middle-table names
// are copied out only when plan.middleTable is non-empty, and NeedsHistoryMigration sets it only
// past its empty-table check.
bool CUpgradeHDataMgr2024::HistoryToCopy(ElementPlan& plan, const std::string& fromHTable, const char* label,
                                         const char* historyCountName, const char* function,
                                         std::string& middleTable, std::string& hMiddleTable)
{
    HistoryPlan history;
    history.fromHTable = fromHTable;
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const bool copy = NeedsHistoryMigration(*layer, plan, history, label, historyCountName, function);
    if (!plan.middleTable.empty()) {
        middleTable = plan.middleTable;
        hMiddleTable = history.hMiddleTable;
    }
    return copy;
}

// needUpgrade is cleared first and set only on the last line, so callers may read the other
// outputs only when it is true. A DisableSnapshot class returns with only fromClass set; a class
// with no history to copy also has fromTable, fromHTable, classId and possibly the middle-table
// names set.
void CUpgradeHDataMgr2024::LoadHPropertiesByConfig(
    const std::string& configFile, bool& needUpgrade, std::string& middleTable, std::string& hMiddleTable,
    PropertyList& properties, bool& updateCreator, bool& keepId, bool& ignoreSameId, std::string& dbName,
    std::string& dbUser, std::string& personTable, std::string& fromClass, std::string& fromTable,
    std::string& fromHTable, uint32_t& classId, std::string& toClass, std::string& toTable, std::string& toHTable,
    const char* function)
{
    needUpgrade = false;
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    const ClassPtr element = OpenClassMapping(configFile, config, meta, plan);
    fromClass = plan.fromName;
    if (element->SupportBehavior("DisableSnapshot")) return;
    fromTable = plan.fromTable;
    fromHTable = element->GetHistoryTableName();
    classId = element->GetClassId();
    if (!HistoryToCopy(plan, fromHTable, "fromClass:", "tableDataHCount", function, middleTable, hMiddleTable))
        return;

    // Full planning runs only once the history is known to need copying; toHTable comes from the
    // new class that TakePlan names.
    PlanClass(config, meta, element, plan);
    TakePlan(plan, properties, updateCreator, keepId, personTable, toClass, toTable);
    dbName = plan.dbName;
    dbUser = plan.dbUser;
    ignoreSameId = plan.ignoreSameId;
    toHTable = CNewMetaDictionary::Get()->QueryClass(toClass)->GetHistoryTableName();
    needUpgrade = true;
}

// Same contract as LoadHPropertiesByConfig for a link: with needUpgrade false, only fromLink, and
// after the DisableSnapshot check also fromTable and fromHTable, are set.
void CUpgradeHDataMgr2024::LoadHPropertiesByLinkConfig(
    const std::string& configFile, bool& needUpgrade, std::string& middleTable, std::string& hMiddleTable,
    PropertyList& properties, bool& updateCreator, bool& keepId, bool& roleReverse,
    std::vector<std::string>& roleAClasses, std::vector<std::string>& roleBClasses, std::string& dbName,
    std::string& dbUser, std::string& personTable, std::string& fromLink, std::string& fromTable,
    std::string& fromHTable, std::string& toLink, std::string& toTable, std::string& toHTable, const char* function)
{
    needUpgrade = false;
    CJsonObject config;
    Meta2024Ptr meta;
    LinkPlan plan;
    const std::shared_ptr<CMetaLink2024> element = OpenLinkMapping(configFile, config, meta, plan);
    fromLink = plan.fromName;
    if (element->SupportBehavior("DisableSnapshot")) return;
    fromTable = plan.fromTable;
    fromHTable = element->GetHistoryTableName();
    if (!HistoryToCopy(plan, fromHTable, "fromLink:", "tableHDataCount", function, middleTable, hMiddleTable))
        return;

    PlanLink(config, meta, element, plan);
    TakePlan(plan, properties, updateCreator, keepId, personTable, toLink, toTable);
    dbName = plan.dbName;
    dbUser = plan.dbUser;
    roleReverse = plan.roleReverse;
    roleAClasses = std::move(plan.roleAClasses);
    roleBClasses = std::move(plan.roleBClasses);
    toHTable = CNewMetaDictionary::Get()->QueryLink(toLink)->GetHistoryTableName();
    needUpgrade = true;
}

// Both entry points share MigrateHClass. The flag picks the function name for logs, ignores
// DisableSnapshot for files and selects the file-class table variants.
void CUpgradeHDataMgr2024::UpgradeHClass(const std::string& configFile)
{
    MigrateHClass(configFile, false);
}

void CUpgradeHDataMgr2024::UpgradeHFile(const std::string& configFile)
{
    MigrateHClass(configFile, true);
}

void CUpgradeHDataMgr2024::MigrateHClass(const std::string& configFile, bool fileClass)
{
    const char* const function =
        fileClass ? "CUpgradeHDataMgr2024::UpgradeHFile" : "CUpgradeHDataMgr2024::UpgradeHClass";
    CJsonObject config;
    Meta2024Ptr meta;
    ClassPlan plan;
    const ClassPtr fromClass = OpenClassMapping(configFile, config, meta, plan);
    // The vault keeps every file's history, whatever the class's behaviours.
    if (!fileClass && fromClass->SupportBehavior("DisableSnapshot")) return;
    HistoryPlan history;
    history.fromHTable = fromClass->GetHistoryTableName();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    // Returns when the 2024 history is empty or already migrated, before the mapping is fully
    // planned.
    if (!NeedsHistoryMigration(*layer, plan, history, "fromClass:", "tableDataHCount", function)) return;
    PlanClass(config, meta, fromClass, plan);
    // Read from the plan only after PlanClass has run on it.
    history.toHTable = CNewMetaDictionary::Get()->QueryClass(plan.toName)->GetHistoryTableName();
    const uint32_t classId = fromClass->GetClassId();
    const std::vector<ClassPtr> owners = SnapshotOwners(*meta);

    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    // Every create, insert and copy for the element runs inside this one InTransaction call; the
    // middle-table existence flags were taken before it.
    InTransaction(function, [&] {
        if (fileClass) {
            if (!history.middleTableExists) layer->CreateFileClassMiddleTable(connection, plan.middleTable);
            if (!history.hMiddleTableExists) layer->CreateHFileClassMiddleTable(connection, history.hMiddleTable);
            // The plain insert uses the mapping's keepId while the snapshot-owner inserts pass
            // false; the copy runs after all of them and reads history.hMiddleTable.
            layer->InsertHFileClassMiddleTable(connection, plan.keepId, plan.dbName, plan.dbUser, plan.fromTable,
                                               history.fromHTable, plan.toName, plan.middleTable);
            for (const ClassPtr& owner : owners)
                layer->InsertHFileClassMiddleTableWithSnap(connection, false, plan.dbName, plan.dbUser, plan.fromTable,
                                                           history.fromHTable, plan.toName, plan.middleTable,
                                                           history.hMiddleTable, owner);
            layer->UpgradeHFile(connection, plan.dbName, plan.dbUser, history.fromHTable, history.toHTable,
                                history.hMiddleTable, plan.properties);
        } else {
            if (!history.middleTableExists) layer->CreateClassMiddleTable(connection, plan.middleTable);
            if (!history.hMiddleTableExists) layer->CreateHClassMiddleTable(connection, history.hMiddleTable);
            // The class variant also passes the 2024 class id, which the file variant does not.
            layer->InsertHClassMiddleTable(connection, plan.keepId, plan.dbName, plan.dbUser, plan.fromTable,
                                           history.fromHTable, classId, plan.toName, plan.middleTable);
            for (const ClassPtr& owner : owners)
                layer->InsertHClassMiddleTableWithSnap(connection, false, plan.dbName, plan.dbUser, plan.fromTable,
                                                       history.fromHTable, classId, plan.toName, plan.middleTable,
                                                       history.hMiddleTable, owner);
            layer->UpgradeHClass(connection, plan.dbName, plan.dbUser, history.fromHTable, history.toHTable,
                                 history.hMiddleTable, plan.properties);
        }
        // Runs after the copy, on the new history table, and only when the mapping asks for it.
        if (plan.updateCreator) layer->UpdateCreatorAndModifier(connection, history.toHTable, plan.personTable);
    });
}

void CUpgradeHDataMgr2024::UpgradeHLink(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeHDataMgr2024::UpgradeHLink";
    CJsonObject config;
    Meta2024Ptr meta;
    LinkPlan plan;
    const std::shared_ptr<CMetaLink2024> fromLink = OpenLinkMapping(configFile, config, meta, plan);
    if (fromLink->SupportBehavior("DisableSnapshot")) return;
    HistoryPlan history;
    history.fromHTable = fromLink->GetHistoryTableName();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    if (!NeedsHistoryMigration(*layer, plan, history, "fromLink:", "tableHDataCount", kFunction)) return;
    PlanLink(config, meta, fromLink, plan);
    history.toHTable = CNewMetaDictionary::Get()->QueryLink(plan.toName)->GetHistoryTableName();
    const std::vector<ClassPtr> owners = SnapshotOwners(*meta);

    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    InTransaction(kFunction, [&] {
        if (!history.middleTableExists) layer->CreateLinkMiddleTable(connection, plan.middleTable);
        if (!history.hMiddleTableExists) layer->CreateHLinkMiddleTable(connection, history.hMiddleTable);
        // Filtered once, outside the loop, while role A classes are filtered in the loop header,
        // so only classes with a middle table on the target take part.
        const std::vector<std::string> roleBClasses = ClassesWithMiddleTable(*layer, connection, plan.roleBClasses);
        for (const std::string& roleA : ClassesWithMiddleTable(*layer, connection, plan.roleAClasses)) {
            const ClassPtr roleAClass = meta->GetClass(roleA);
            const std::string roleATable = Db::GetMiddleTableName(roleA);
            for (const std::string& roleB : roleBClasses) {
                const std::string roleBTable = Db::GetMiddleTableName(roleB);
                // Each pair runs one plain insert, one snapshot-owner insert per owner class and
                // one copy: two role A classes and three role B classes give six copies and, with
                // the two owners, twelve owner inserts.
                layer->InsertHLinkMiddleTable(connection, plan.keepId, plan.roleReverse, plan.dbName, plan.dbUser,
                                              plan.fromTable, history.fromHTable, plan.toName, roleATable, roleBTable,
                                              plan.middleTable);
                for (const ClassPtr& owner : owners)
                    layer->InsertHLinkMiddleTableWithSnap(connection, plan.keepId, plan.roleReverse, plan.dbName,
                                                          plan.dbUser, plan.fromTable, history.fromHTable,
                                                          plan.toName, roleATable, roleBTable, plan.middleTable,
                                                          history.hMiddleTable, owner);
                layer->UpgradeHLink(connection, plan.dbName, plan.dbUser, history.fromHTable, history.toHTable,
                                    history.hMiddleTable, roleAClass, meta->GetClass(roleB), plan.properties);
            }
        }
        // Runs once after all pairs, only when the mapping asks for it.
        if (plan.updateCreator) layer->UpdateCreatorAndModifier(connection, history.toHTable, plan.personTable);
    });
}

// Reads the distinct target class ids of the 2024 snapshot table through the target connection,
// using the qualified name; if there are none, the step ends before a transaction. One UPDATE per
// target class then fills the owners inside one InTransaction call.
void CUpgradeHDataMgr2024::UpdateSnapshot(const std::string& snapshotClass)
{
    static const char* const kFunction = "CUpgradeHDataMgr2024::UpdateSnapshot";
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const std::string table = meta->GetClass(snapshotClass)->GetTableName();
    const std::string dbName = GetMigrationState().GetDBName();
    const std::string dbUser = GetMigrationState().GetDBUser();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    std::vector<uint32_t> targetClassIds;
    layer->GetDistinctClassIDs(connection, dbName, dbUser, table, "TARGET_CLASS_ID", targetClassIds);
    if (targetClassIds.empty()) return;

    // Every target class and statement before the transaction: an unknown
    // class id or a name that cannot stand in a statement writes nothing.
    std::vector<std::pair<std::string, std::string>> updates;  // target middle table, statement
    for (const uint32_t classId : targetClassIds) {
        // Each target class id is mapped to its 2024 class, whose internal name gives the middle
        // table.
        const std::string middleTable = Db::GetMiddleTableName(meta->GetClass(classId)->GetInternalName());
        updates.emplace_back(middleTable, UpdateSnapshotOwnerSql(*layer, dbName, dbUser, table, snapshotClass,
                                                                 middleTable, classId));
    }
    InTransaction(kFunction, [&] {
        CDatabaseWrapper db(connection);
        for (const auto& [middleTable, sql] : updates) {
            // A target class whose middle table is missing is logged as an error and skipped; the
            // other statements still run in the same transaction.
            if (!layer->ExistTable(connection, middleTable)) {
                CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error,
                            "middle table is not exist, ignored while table name = " + middleTable);
                continue;
            }
            db.InitializeSQL(sql);
            db.ExecuteSQL();
        }
    });
}

// For each new snapshot row with no owner, the subquery finds the 2024 snapshot row f whose new
// object, through the snapshot middle table u, is this row. It maps f's Target_CLASS_ID and
// Target_ID through the target middle table p to the owner's new object_id. Example: a snapshot
// targets class 5 and the statement for class 3 runs first; its subquery finds no row, so the
// owner stays NULL, and the statement for class 5 then fills it.
std::string CUpgradeHDataMgr2024::UpdateSnapshotOwnerSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                                         const std::string& dbUser, const std::string& snapshotTable,
                                                         const std::string& snapshotClass,
                                                         const std::string& targetMiddleTable, uint32_t targetClassId)
{
    const std::string source = layer.GetQualifiedTableName(dbName, dbUser, snapshotTable);
    const std::string snapshotMiddleTable = CSqlIdentifier::Check(Db::GetMiddleTableName(snapshotClass));
    CSqlIdentifier::Check(targetMiddleTable);
    // Rows whose owner is set already keep it; a row whose target has no new
    // object keeps NULL.
    return "UPDATE T_SNAPSHOT SET owner_object_id = (SELECT p.object_id FROM " + source + " f INNER JOIN " +
           snapshotMiddleTable + " u ON f.CLASS_ID = u.source_class_id AND f.OBJ_ID = u.source_object_id INNER JOIN " +
           targetMiddleTable + " p ON p.source_class_id = f.Target_CLASS_ID AND p.source_object_id = f.Target_ID" +
           " WHERE f.Target_CLASS_ID = " + ClassIdSql(targetClassId) +
           " AND u.object_id = T_SNAPSHOT.OBJECT_ID) WHERE OWNER_OBJECT_ID IS NULL";
}
