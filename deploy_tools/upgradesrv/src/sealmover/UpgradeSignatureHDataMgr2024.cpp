/*
 * Migrates the history half of the signature area. For signatures, it adds the objects only the
 * 2024 history table holds to the current middle table, maps each snapshot class's history rows
 * into the history middle table, and then copies them to the new history table. For
 * document-signature links it does the same for each role-A and role-B class pair. Each method
 * reads its mapping file through the inherited loaders and builds the general and signature SQL
 * layers for the context's database type. All its writes run in one InTransaction call, so later
 * steps read the middle rows the earlier ones wrote.
 */
#include "UpgradeSignatureHDataMgr2024.h"

#include "SignatureSkip.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseSignature2024.h"
#include "UpgradeDatabaseSignature2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/context.h"
#include "kel/meta.h"

namespace {

using Db = CUpgradeDatabase2024;

// The 2024 classes whose snapshots own history rows, in the order their rows
// are mapped.
const char* const kSnapshotClasses[] = {"BOM", "Snapshot"};

// Checked for rows before any history signature is mapped; while it is empty, UpgradeHSignature
// returns having written nothing.
const char* const kActivityTable = "U_WORKFLOW_META_ACTIVITY";

}  // namespace

CUpgradeSignatureHDataMgr2024::CUpgradeSignatureHDataMgr2024(CHandlerContext& handlerContext,
                                                             CMigrationState& migrationState)
    : CUpgradeHDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeSignatureHDataMgr2024::CUpgradeSignatureHDataMgr2024(const CUpgradeSignatureHDataMgr2024& other) = default;

CUpgradeSignatureHDataMgr2024::~CUpgradeSignatureHDataMgr2024() = default;

// Drops the filter and passes this manager's function name, so the base loader's records name this
// manager.
void CUpgradeSignatureHDataMgr2024::LoadHPropertiesByConfig(
    const std::string& configFile, const std::string&, bool& needUpgrade, std::string& middleTable,
    std::string& hMiddleTable, PropertyList& properties, bool& updateCreator, bool& keepId, bool& ignoreSameId,
    std::string& dbName, std::string& dbUser, std::string& personTable, std::string& fromClass, std::string& fromTable,
    std::string& fromHTable, uint32_t& classId, std::string& toClass, std::string& toTable, std::string& toHTable)
{
    CUpgradeHDataMgr2024::LoadHPropertiesByConfig(configFile, needUpgrade, middleTable, hMiddleTable, properties,
                                                  updateCreator, keepId, ignoreSameId, dbName, dbUser, personTable,
                                                  fromClass, fromTable, fromHTable, classId, toClass, toTable,
                                                  toHTable, "CUpgradeSignatureHDataMgr2024::LoadHPropertiesByConfig");
}

void CUpgradeSignatureHDataMgr2024::LoadHPropertiesByLinkConfig(
    const std::string& configFile, const std::string&, bool& needUpgrade, std::string& middleTable,
    std::string& hMiddleTable, PropertyList& properties, bool& updateCreator, bool& keepId, bool& roleReverse,
    std::vector<std::string>& roleAClasses, std::vector<std::string>& roleBClasses, std::string& dbName,
    std::string& dbUser, std::string& personTable, std::string& fromLink, std::string& fromTable,
    std::string& fromHTable, std::string& toLink, std::string& toTable, std::string& toHTable)
{
    // Same forwarding as above; the role class lists come back filled from the link file.
    CUpgradeHDataMgr2024::LoadHPropertiesByLinkConfig(
        configFile, needUpgrade, middleTable, hMiddleTable, properties, updateCreator, keepId, roleReverse,
        roleAClasses, roleBClasses, dbName, dbUser, personTable, fromLink, fromTable, fromHTable, toLink, toTable,
        toHTable, "CUpgradeSignatureHDataMgr2024::LoadHPropertiesByLinkConfig");
}

void CUpgradeSignatureHDataMgr2024::UpgradeHSignature(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeSignatureHDataMgr2024::UpgradeHSignature";
    bool needUpgrade = false;
    std::string middleTable, hMiddleTable, dbName, dbUser, personTable, fromClass, fromTable, fromHTable, toClass,
        toTable, toHTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, ignoreSameId = false;
    uint32_t classId = 0;
    // Fills the table names, flags and property list from the mapping file. A false needUpgrade
    // afterwards means the file asks for nothing.
    LoadHPropertiesByConfig(configFile, "", needUpgrade, middleTable, hMiddleTable, properties, updateCreator, keepId,
                            ignoreSameId, dbName, dbUser, personTable, fromClass, fromTable, fromHTable, classId,
                            toClass, toTable, toHTable);
    if (!needUpgrade) return;

    // Both layers are made from the same database type, and the signature layer is given the
    // general one and the same connection, so both issue their SQL on one connection.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto signatureSql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
        GetHandlerContext().GetDatabaseType(), layer, connection, dbName, dbUser);
    // The current signatures were skipped for the same reason: the history-only
    // objects would fill the middle table unbound, and keep the current rows
    // from ever being migrated.
    if (SkippedForEmptyTable(*layer, connection, kActivityTable, kFunction, "fromClass:" + fromClass)) return;
    // Loaded before the transaction; the snapshot classes are looked up in it inside, and an
    // unknown class name throws there, so the file keeps nothing.
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    InTransaction(kFunction, [&] {
        // Runs first so the history-only objects have current middle rows before the snapshot step
        // matches history rows against the middle table. U_WORKFLOW_META_TEMPLATE_ACTIVITY is read
        // as it stands and is not rebuilt here.
        signatureSql->InsertClassMiddleTableWithActivityFromHistory(
            fromHTable, middleTable, toClass, "U_WORKFLOW_META_TEMPLATE_ACTIVITY", "WfTemplate", "DocWfState");
        // BOM first, then Snapshot; each call does nothing for a snapshot class without a middle
        // table.
        for (const char* snapshotClass : kSnapshotClasses)
            signatureSql->InsertHClassMiddleTableWithSnapAndActivity(fromHTable, toClass, middleTable, hMiddleTable,
                                                                     meta->GetClass(snapshotClass));
        // Comes last because it copies the history rows that the two steps above mapped into
        // hMiddleTable.
        layer->UpgradeHClass(connection, dbName, dbUser, fromHTable, toHTable, hMiddleTable, properties);
    });
}

void CUpgradeSignatureHDataMgr2024::UpgradeHDocumentSignature(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeSignatureHDataMgr2024::UpgradeHDocumentSignature";
    bool needUpgrade = false;
    std::string middleTable, hMiddleTable, dbName, dbUser, personTable, fromLink, fromTable, fromHTable, toLink,
        toTable, toHTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, roleReverse = false;
    std::vector<std::string> roleAClasses, roleBClasses;
    LoadHPropertiesByLinkConfig(configFile, "", needUpgrade, middleTable, hMiddleTable, properties, updateCreator,
                                keepId, roleReverse, roleAClasses, roleBClasses, dbName, dbUser, personTable,
                                fromLink, fromTable, fromHTable, toLink, toTable, toHTable);
    // Nothing is opened or queried when the link file asks for no upgrade.
    if (!needUpgrade) return;

    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto signatureSql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
        GetHandlerContext().GetDatabaseType(), layer, connection, dbName, dbUser);
    // Loaded once, outside the transaction, and used for every role-A, role-B and snapshot class
    // lookup below.
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    InTransaction(kFunction, [&] {
        // A role-A class needs both its object middle table and its revision middle table; a class
        // lacking either is passed over and the loop goes on.
        for (const std::string& roleA : roleAClasses) {
            if (!layer->ExistMiddleTableByName(connection, roleA)) continue;
            // Named from the class name plus "Rev": role-A "Document" gives
            // GetMiddleTableName("DocumentRev").
            const std::string revMiddleTable = Db::GetMiddleTableName(roleA + "Rev");
            // SkippedForMissingRevisions decides whether to record and skip. A skip only moves on
            // to the next role-A class, and the others stay in the same transaction.
            if (SkippedForMissingRevisions(*layer, connection, revMiddleTable, roleA, fromLink, kFunction)) continue;
            const std::shared_ptr<CMetaClass2024> roleAClass = meta->GetClass(roleA);
            // Every qualifying role-A class is paired with every role-B class that has a middle
            // table, so two of each give up to four passes.
            for (const std::string& roleB : roleBClasses) {
                if (!layer->ExistMiddleTableByName(connection, roleB)) continue;
                const std::shared_ptr<CMetaClass2024> roleBClass = meta->GetClass(roleB);
                // The role-B middle table is handed to the link step as its signature middle
                // table, binding the link's signature side.
                const std::string roleBMiddleTable = Db::GetMiddleTableName(roleB);
                // Adds the history-only links to the current link middle table before the snapshot
                // step, which is given the same link middle table to match against.
                signatureSql->InsertDocumentSignatureLinkMiddleTableFromHistory(
                    keepId, roleReverse, fromTable, fromHTable, toLink, roleAClass->GetClassId(), revMiddleTable,
                    roleBMiddleTable, middleTable);
                // Same snapshot order as for signatures; a snapshot class without a middle table
                // adds nothing.
                for (const char* snapshotClass : kSnapshotClasses)
                    signatureSql->InsertHDocumentSignatureLinkMiddleTableWithSnap(
                        fromHTable, toLink, roleAClass->GetClassId(), revMiddleTable, roleBMiddleTable, middleTable,
                        hMiddleTable, meta->GetClass(snapshotClass));
                // Runs once for each role pair, with that pair's meta classes, after the pair's
                // history link rows are mapped.
                layer->UpgradeHLink(connection, dbName, dbUser, fromHTable, toHTable, hMiddleTable, roleAClass,
                                    roleBClass, properties);
            }
        }
    });
}
