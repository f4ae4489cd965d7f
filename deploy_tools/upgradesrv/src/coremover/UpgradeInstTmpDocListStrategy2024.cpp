/*
 * Groups the 2024 InstTmpDocList rows into check lists and stores them with their items and links.
 * Invoke first uses row counts to decide whether to work at all: an empty 2024 table, or a middle
 * table that already holds rows, ends it. It then reads every 2024 row and builds the list, item
 * and link entities in memory. Only after that does it open the transaction that creates the
 * middle table when missing, fills it and persists the entities.
 */
#include "UpgradeInstTmpDocListStrategy2024.h"

#include "LoggedFailure.h"
#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/persistence.h"

#include <map>
#include <vector>

namespace {

// Registers the strategy under its class name, so the registry can create it by that string.
const CStrategyRegistration<CUpgradeInstTmpDocListStrategy2024> s_registration("CUpgradeInstTmpDocListStrategy2024");

const char* const kFunction = "CUpgradeInstTmpDocListStrategy2024::Invoke";
const char* const kLegacyClass = "InstTmpDocList";
const char* const kMiddleTable = "U_InstTmpDocList";
const char* const kListClass = "documentation_check_list";
const char* const kItemClass = "documentation_check_list_item";
const char* const kListLink = "documentation_check_list_to_item";

}  // namespace

CUpgradeInstTmpDocListStrategy2024::~CUpgradeInstTmpDocListStrategy2024() = default;

void CUpgradeInstTmpDocListStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string table = meta->GetClass(kLegacyClass)->GetTableName();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CDBConnection> legacy = migrationState.GetDatabaseConnection();
    const int64_t sourceCount = layer->QueryCount(legacy, table);
    // The count is taken on the 2024 connection. With no rows there is nothing to group, so
    // neither database is touched further.
    if (sourceCount == 0) return;

    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    const bool middleTableExists = layer->ExistTable(target, kMiddleTable);
    if (middleTableExists) {
        const int64_t middleCount = layer->QueryCount(target, kMiddleTable);
        // Any row in the middle table counts as a finished earlier run. A count mismatch, such as
        // 120 source rows against 118 recorded, is only logged, and the step still returns.
        if (middleCount > 0) {
            if (middleCount != sourceCount)
                CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                            std::string("tableDataCount != middleDataCount. fromClass:") + kLegacyClass +
                                " tableDataCount=" + std::to_string(sourceCount) +
                                " middleDataCount=" + std::to_string(middleCount));
            return;
        }
    }

    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    CLinkFactory linkFactory(handlerContext);
    // Keyed by the exact name, so later rows with the same name join the list built for the first
    // one.
    std::map<std::string, std::shared_ptr<CEntity>> listByName;
    std::vector<std::shared_ptr<CEntity>> objects;
    CDatabaseWrapper db(legacy);
    db.InitializeSQL("select * from " + layer->GetQualifiedTableName(dbName, dbUser, table));
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        const std::string name = rs.GetStringField("name");
        auto list = listByName.find(name);
        // On the first row with this name the list is created and queued ahead of the item and
        // link that refer to it.
        if (list == listByName.end()) {
            auto created = std::make_shared<CEntity>();
            created->RawCreate(kListClass);
            created->SetStringValue("name", name);
            list = listByName.emplace(name, created).first;
            objects.push_back(created);
        }
        auto item = std::make_shared<CEntity>();
        item->SetInternalName(kItemClass);
        // The item takes the 2024 row's obj_id rather than a fresh id.
        item->SetObjectId(rs.GetInt64Field("obj_id"));
        item->SetStringValue("name", rs.GetStringField("tsfilename"));
        objects.push_back(item);

        std::shared_ptr<CLink> link;
        // A false return or a null link fails the whole step before any transaction has begun.
        if (!linkFactory.RawCreate(kListLink, list->second, item, false, link) || !link)
            FailLogged(kFunction,
                       std::string("CLinkFactory::RawCreate failed. link:") + kListLink + " item:" +
                           item->GetObjectIdString(),
                       KELCode::GeneralFailure);
        objects.push_back(link);
    }

    // All reading and building happen before this point, so the transaction covers only the
    // writes: creating the middle table when absent, recording the rows and persisting the
    // entities. The commit runs only after persistence returns.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    if (!middleTableExists) layer->CreateClassMiddleTable(target, kMiddleTable);
    layer->InsertClassMiddleTable(target, true, dbName, dbUser, table, kItemClass, kMiddleTable);
    CObjectPersistenceMgr persistence(handlerContext);
    PersistEntityList(persistence, objects.begin(), objects.end());
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
