/*
 * Runs the 2024 document migration, one configuration file per call. A document, revision or
 * iteration class is copied through its middle table into the new model's table, and file and
 * redline rows get their type and name updates. Each step reads its configuration first and
 * returns without touching the database when there is nothing to do. The database work of a step
 * runs inside a single InTransaction call.
 */
#include "UpgradeDocumentDataMgr2024.h"

#include "DocumentFamily2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabaseDocument2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"

#include "NewMetaDictionary.h"

using Family = CDocumentFamily2024;

CUpgradeDocumentDataMgr2024::CUpgradeDocumentDataMgr2024(CHandlerContext& handlerContext,
                                                         CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeDocumentDataMgr2024::CUpgradeDocumentDataMgr2024(const CUpgradeDocumentDataMgr2024& other) = default;

CUpgradeDocumentDataMgr2024::~CUpgradeDocumentDataMgr2024() = default;

void CUpgradeDocumentDataMgr2024::UpgradeDocumentRevItr(const std::string& configFile)
{
    bool needUpgrade = false;
    std::string middleTable, dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable;
    PropertyList properties;
    bool updateCreator = false, keepId = true, ignoreSameId = false;
    // Fills every output variable from the configuration file. The defaults above hold for any
    // value the file leaves unset.
    LoadPropertiesByConfig(configFile, "", needUpgrade, middleTable, properties, updateCreator, keepId, ignoreSameId,
                           dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable);
    if (!needUpgrade) return;

    const Family::Layers layers = Family::MakeLayers(GetHandlerContext(), GetMigrationState());
    // The kind comes from the target class, so toClass alone decides which of the three
    // middle-table inserts runs below.
    const Family::Kind kind = Family::KindOf(toClass);
    // The family's five 2024 table names are looked up in the client metadata under the base name
    // of fromClass.
    const Family::Tables tables =
        Family::TablesOf(*CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState()),
                         Family::BaseName(fromClass, kind), false);
    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const std::string sequence = CUpgradeDatabase2024::GetSequenceName(toClass);

    InTransaction("CUpgradeDocumentDataMgr2024::UpgradeDocumentRevItr", [&] {
        CUpgradeDatabaseDocument2024& document = *layers.document;
        switch (kind) {
        case Family::Kind::Revision:
            // The middle table must be filled before UpgradeClass, which receives middleTable and
            // copies from it.
            document.InsertRevisionMiddleTable(middleTable, toClass, tables.document, tables.docToRev, tables.revision,
                                               tables.revToItr, tables.iteration);
            break;
        case Family::Kind::Iteration:
            document.InsertIterationMiddleTable(middleTable, toClass, tables.document, tables.docToRev,
                                                tables.revision, tables.revToItr, tables.iteration);
            break;
        case Family::Kind::Document:
            document.InsertDocumentMiddleTable(middleTable, toClass, tables.document, tables.docToRev, tables.revision,
                                               tables.revToItr, tables.iteration);
            break;
        }
        // The ids are the 2024 ids, carried by the middle table whatever
        // "keep_id" says; it acts through "ignore_same_id" only.
        layers.general->UpgradeClass(connection, dbName, dbUser, fromTable, toTable, middleTable, ignoreSameId,
                                     properties);
        // Runs after UpgradeClass so that the copied rows already exist in toTable.
        if (updateCreator) layers.general->UpdateCreatorAndModifier(connection, toTable, personTable);
        // Comes last, so the sequence is reset against the largest object_id in toTable after the
        // copy. For example, with copied ids up to 5000, the reset receives 5000.
        layers.general->ResetSequence(connection, sequence,
                                      layers.general->QueryFieldMaxValue(connection, toTable, "object_id"));
    });
}

void CUpgradeDocumentDataMgr2024::UpgradeFileProperty(const std::string& configFile)
{
    // When FileTypeUpdate gives an empty result, no transaction is opened.
    if (const auto update = Family::FileTypeUpdate(GetHandlerContext(), GetMigrationState(), configFile, false))
        InTransaction("CUpgradeDocumentDataMgr2024::UpgradeFileProperty", update);
}

void CUpgradeDocumentDataMgr2024::UpgradeRedlineFileProperty(const std::string& configFile)
{
    // Same shape as the file-type step: the redline update runs only when RedlineUpdate returns
    // one.
    if (const auto update = Family::RedlineUpdate(GetHandlerContext(), GetMigrationState(), configFile, false))
        InTransaction("CUpgradeDocumentDataMgr2024::UpgradeRedlineFileProperty", update);
}
