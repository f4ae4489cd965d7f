/*
 * Copies the 2024 history rows of one document-family mapping file into the new class's history
 * table, and runs the history file-type and redline updates. LoadHPropertiesByConfig wraps the
 * base loader. UpgradeDocumentRevItrSnapshot then finds the snapshot classes whose middle tables
 * exist. It fills the history middle table once per such class with the insert for the new class's
 * kind, and copies the rows, all in one transaction. The two file updates run a statement from
 * CDocumentFamily2024 only when one comes back.
 */
#include "UpgradeDocumentHDataMgr2024.h"

#include "DocumentFamily2024.h"
#include "LoggedFailure.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabaseDocument2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/context.h"
#include "kel/log.h"
#include "kel/meta.h"

#include <vector>

using Family = CDocumentFamily2024;

CUpgradeDocumentHDataMgr2024::CUpgradeDocumentHDataMgr2024(CHandlerContext& handlerContext,
                                                           CMigrationState& migrationState)
    : CUpgradeHDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeDocumentHDataMgr2024::CUpgradeDocumentHDataMgr2024(const CUpgradeDocumentHDataMgr2024& other) = default;

CUpgradeDocumentHDataMgr2024::~CUpgradeDocumentHDataMgr2024() = default;

// Passes every output to the base loader under this function's name, so its log records carry that
// name; the class id the base reports is not handed back.
void CUpgradeDocumentHDataMgr2024::LoadHPropertiesByConfig(
    const std::string& configFile, const std::string&, bool& needUpgrade, std::string& middleTable,
    std::string& hMiddleTable, PropertyList& properties, bool& updateCreator, bool& keepId, bool& ignoreSameId,
    std::string& dbName, std::string& dbUser, std::string& personTable, std::string& fromClass, std::string& fromTable,
    std::string& fromHTable, std::string& toClass, std::string& toTable, std::string& toHTable)
{
    static const char* const kFunction = "CUpgradeDocumentHDataMgr2024::LoadHPropertiesByConfig";
    uint32_t classId = 0;
    // The base may already have set needUpgrade false; only a class still to copy is checked for a
    // target history table, and FailLogged then ends the step with MetaClassNotExist before any
    // transaction starts.
    CUpgradeHDataMgr2024::LoadHPropertiesByConfig(configFile, needUpgrade, middleTable, hMiddleTable, properties,
                                                  updateCreator, keepId, ignoreSameId, dbName, dbUser, personTable,
                                                  fromClass, fromTable, fromHTable, classId, toClass, toTable,
                                                  toHTable, kFunction);
    // History rows with nowhere to go are an error, not something to pass over.
    if (needUpgrade && toHTable.empty())
        FailLogged(kFunction, "meta element keeps no history. element=" + toClass, KELCode::MetaClassNotExist);
}

void CUpgradeDocumentHDataMgr2024::UpgradeDocumentRevItrSnapshot(const std::string& configFile)
{
    static const char* const kFunction = "CUpgradeDocumentHDataMgr2024::UpgradeDocumentRevItrSnapshot";
    bool needUpgrade = false;
    std::string middleTable, hMiddleTable, dbName, dbUser, personTable, fromClass, fromTable, fromHTable, toClass,
        toTable, toHTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, ignoreSameId = false;
    LoadHPropertiesByConfig(configFile, "", needUpgrade, middleTable, hMiddleTable, properties, updateCreator, keepId,
                            ignoreSameId, dbName, dbUser, personTable, fromClass, fromTable, fromHTable, toClass,
                            toTable, toHTable);
    // Nothing to copy: returns before any table is looked at or any transaction is opened.
    if (!needUpgrade) return;

    const Family::Layers layers = Family::MakeLayers(GetHandlerContext(), GetMigrationState());
    // The kind is chosen from the new class's name, and it also picks the base name of the
    // from-class under which the 2024 family tables are looked up.
    const Family::Kind kind = Family::KindOf(toClass);
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const Family::Tables tables = Family::TablesOf(*meta, Family::BaseName(fromClass, kind), true);
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    std::vector<std::string> snapshotTables;
    std::string missing;
    // "Bom" is tried before "Snapshot", so both the inserts and the names in missing follow that
    // order; the comma goes only between names, giving "U_BOM,U_Snapshot" when neither table
    // exists.
    for (const char* snapshotClass : {"Bom", "Snapshot"}) {
        const std::string table = CUpgradeDatabase2024::GetMiddleTableName(meta->GetClass(snapshotClass)->GetInternalName());
        if (layers.general->ExistTable(connection, table)) snapshotTables.push_back(table);
        else missing += (missing.empty() ? "" : ",") + table;
    }
    // Without a snapshot mapped there is nothing to copy the rows for: the
    // class is left to a run after the snapshots' step.
    if (snapshotTables.empty()) {
        // Returns without error, so the step moves on; the history middle table is never created,
        // so a later run finds the class still to copy.
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "no snapshot class middle table, history not copied. fromClass:" + fromClass +
                        " snapshotMiddleTables:" + missing);
        return;
    }

    // Everything the lambda writes commits together, so a failure leaves neither the history
    // middle table nor any copied row.
    InTransaction(kFunction, [&] {
        CUpgradeDatabaseDocument2024& document = *layers.document;
        // Each existing snapshot table adds its rows to the same history middle table.
        for (const std::string& snapshotTable : snapshotTables) {
            switch (kind) {
            case Family::Kind::Revision:
                document.InsertHRevisionMiddleTableWithSnap(hMiddleTable, toClass, tables.document, tables.docToRev,
                                                            tables.revision, tables.revToItr, tables.iteration,
                                                            snapshotTable);
                break;
            case Family::Kind::Iteration:
                document.InsertHIterationMiddleTableWithSnap(hMiddleTable, toClass, tables.document, tables.docToRev,
                                                             tables.revision, tables.revToItr, tables.iteration,
                                                             snapshotTable);
                break;
            case Family::Kind::Document:
                document.InsertHDocumentMiddleTableWithSnap(hMiddleTable, toClass, tables.document, tables.docToRev,
                                                            tables.revision, tables.revToItr, tables.iteration,
                                                            snapshotTable);
                break;
            }
        }
        // Runs after the loop, so the copy sees the mapped rows of every snapshot class at once.
        layers.general->UpgradeHClass(connection, dbName, dbUser, fromHTable, toHTable, hMiddleTable, properties);
    });
}

void CUpgradeDocumentHDataMgr2024::UpgradeFileProperty(const std::string& configFile)
{
    // With an empty result, no transaction is opened and nothing is updated for this file.
    if (const auto update = Family::FileTypeUpdate(GetHandlerContext(), GetMigrationState(), configFile, true))
        InTransaction("CUpgradeDocumentHDataMgr2024::UpgradeFileProperty", update);
}

void CUpgradeDocumentHDataMgr2024::UpgradeRedlineFileProperty(const std::string& configFile)
{
    if (const auto update = Family::RedlineUpdate(GetHandlerContext(), GetMigrationState(), configFile, true))
        InTransaction("CUpgradeDocumentHDataMgr2024::UpgradeRedlineFileProperty", update);
}
