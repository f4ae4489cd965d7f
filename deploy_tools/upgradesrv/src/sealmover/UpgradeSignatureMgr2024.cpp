/*
 * Migrates the current data of the signature area. Signature locations and signatures go through
 * MigrateBoundClass, which binds each 2024 row to a workflow activity in the middle table before
 * the general layer copies the class. Document-signature links get their middle rows built for
 * each role-A document class before the link is copied. Each method returns early when its file
 * needs no upgrade or a required table is empty. Otherwise it runs its writes in one InTransaction
 * call.
 */
#include "UpgradeSignatureMgr2024.h"

#include "SignatureSkip.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseSignature2024.h"
#include "UpgradeDatabaseSignature2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/context.h"

namespace {

// The source of workflow activities; while it is empty, both signature locations and signatures
// are skipped.
const char* const kActivityTable = "U_WORKFLOW_META_ACTIVITY";
// Rebuilt from kActivityTable inside the signature transaction before signatures are bound to it.
const char* const kTemplateActivityTable = "U_WORKFLOW_META_TEMPLATE_ACTIVITY";

}  // namespace

CUpgradeSignatureMgr2024::CUpgradeSignatureMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeSignatureMgr2024::CUpgradeSignatureMgr2024(const CUpgradeSignatureMgr2024& other) = default;

CUpgradeSignatureMgr2024::~CUpgradeSignatureMgr2024() = default;

void CUpgradeSignatureMgr2024::UpgradeSigLocCfg(const std::string& configFile)
{
    // Signature locations bind directly to U_WORKFLOW_META_ACTIVITY through the WfState column,
    // with no rebuild.
    MigrateBoundClass(configFile, kActivityTable, "WfState", false, "CUpgradeSignatureMgr2024::UpgradeSigLocCfg");
}

void CUpgradeSignatureMgr2024::UpgradeSignature(const std::string& configFile)
{
    // Signatures bind through the template-activity table by DocWfState, so the rebuild is
    // requested and runs first in the same transaction.
    MigrateBoundClass(configFile, kTemplateActivityTable, "DocWfState", true,
                      "CUpgradeSignatureMgr2024::UpgradeSignature");
}

void CUpgradeSignatureMgr2024::MigrateBoundClass(const std::string& configFile, const char* activityTable,
                                                 const char* stateColumn, bool rebuildActivities,
                                                 const char* function)
{
    bool needUpgrade = false;
    std::string middleTable, dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, ignoreSameId = false;
    // Fills the table names, flags and properties from the file; a false needUpgrade means nothing
    // is opened.
    LoadPropertiesByConfig(configFile, "", needUpgrade, middleTable, properties, updateCreator, keepId, ignoreSameId,
                           dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable);
    if (!needUpgrade) return;

    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto signatureSql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
        GetHandlerContext().GetDatabaseType(), layer, connection, dbName, dbUser);
    // Without the migrated templates' activities every row would be bound to
    // none, and the filled middle table would keep a later run from binding it.
    if (SkippedForEmptyTable(*layer, connection, kActivityTable, function, "fromClass:" + fromClass)) return;
    InTransaction(function, [&] {
        // Rebuilt inside the transaction, so a later failure also undoes the emptying and
        // refilling.
        if (rebuildActivities) signatureSql->RebuildTemplateActivityTable(connection);
        // Middle rows must exist before UpgradeClass, which copies the rows they map.
        signatureSql->InsertClassMiddleTableWithActivity(fromTable, middleTable, toClass, activityTable, stateColumn);
        layer->UpgradeClass(connection, dbName, dbUser, fromTable, toTable, middleTable, ignoreSameId, properties);
        // Runs after the copy because it updates rows of the new table.
        if (updateCreator) layer->UpdateCreatorAndModifier(connection, toTable, personTable);
    });
}

void CUpgradeSignatureMgr2024::UpgradeDocumentSignature(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeSignatureMgr2024::UpgradeDocumentSignature";
    bool needUpgrade = false;
    std::string middleTable, dbName, dbUser, personTable, fromLink, fromTable, toLink, toTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, roleReverse = false;
    std::vector<std::string> roleAClasses, roleBClasses;
    LoadPropertiesByLinkConfig(configFile, "", needUpgrade, middleTable, properties, updateCreator, keepId, roleReverse,
                               roleAClasses, roleBClasses, dbName, dbUser, personTable, fromLink, fromTable, toLink,
                               toTable);
    if (!needUpgrade) return;

    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const auto signatureSql = CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
        GetHandlerContext().GetDatabaseType(), layer, connection, dbName, dbUser);
    // Links can only bind to migrated signatures, so a signature middle table without rows skips
    // the whole file.
    const std::string signatureMiddleTable = CUpgradeDatabase2024::GetMiddleTableName("signature");
    if (SkippedForEmptyTable(*layer, connection, signatureMiddleTable, kFunction, "fromLink:" + fromLink)) return;
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    InTransaction(kFunction, [&] {
        for (const std::string& roleA : roleAClasses) {
            // GetClass throws for an unknown role-A name, which ends the transaction and keeps
            // nothing.
            const uint32_t classId = meta->GetClass(roleA)->GetClassId();
            // Named from the class name plus "rev": role-A "Document" gives
            // GetMiddleTableName("Documentrev").
            const std::string revMiddleTable = CUpgradeDatabase2024::GetMiddleTableName(roleA + "rev");
            if (SkippedForMissingRevisions(*layer, connection, revMiddleTable, roleA, fromLink, kFunction)) continue;
            // Each role-A class adds its own link rows, so all of them are in the middle table
            // before the single UpgradeLink call.
            signatureSql->InsertDocumentSignatureLinkMiddleTable(keepId, fromTable, classId, revMiddleTable,
                                                                 middleTable);
        }
        // Runs once for all role-A classes, including when every class was skipped.
        layer->UpgradeLink(connection, dbName, dbUser, fromTable, toTable, middleTable, properties);
        if (updateCreator) layer->UpdateCreatorAndModifier(connection, toTable, personTable);
    });
}
