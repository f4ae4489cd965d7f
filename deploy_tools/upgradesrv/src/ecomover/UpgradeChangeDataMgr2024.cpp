/*
 * Drives the migration of change objects: for each database type it builds a change handler, gives
 * it table names and the property map, and runs its steps inside InTransaction blocks of the base
 * manager. UpgradeEcn and UpgradeEcr share one path. That path reads a mapping file, fills and
 * adjusts the kind's middle table, and then has the SQL layer copy the class. The link operations
 * share a LinkRun that carries the names, the connection, the SQL layer, the handler and the
 * middle table. Most of them first ask the handler whether the links still need writing and return
 * early if not. Each transaction ends by restarting an id sequence from the largest object_id of
 * the table it wrote.
 */
#include "UpgradeChangeDataMgr2024.h"

#include "ChangeDatabaseHandler2024.h"
#include "ChangeOracleHandler2024.h"
#include "ChangePGHandler2024.h"
#include "ChangeSQLServerHandler2024.h"
#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "TablePresence.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/string.h"

namespace {

// Error code passed to FailLogged when GetDatabaseHandler meets a database type outside its three
// cases.
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);

// True when CStringHelper::StringCompare, called with its flag false, reports the change kind and
// the given kind as equal.
bool IsKind(const std::string& changeKind, const char* kind)
{
    return CStringHelper::StringCompare(changeKind, kind, false) == 0;
}

}  // namespace

CUpgradeChangeDataMgr2024::CUpgradeChangeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CUpgradeDataMgr2024(handlerContext, migrationState)
{
}

CUpgradeChangeDataMgr2024::CUpgradeChangeDataMgr2024(const CUpgradeChangeDataMgr2024& other) = default;

CUpgradeChangeDataMgr2024::~CUpgradeChangeDataMgr2024() = default;

// Each supported type gets a newly made handler that shares the given layer, metadata and
// connection. Nothing is cached between calls.
CUpgradeChangeDataMgr2024::HandlerPtr CUpgradeChangeDataMgr2024::GetDatabaseHandler(
    const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
    const std::shared_ptr<CDBConnection>& connection, const std::string& dbName, const std::string& dbUser,
    DBType dbType)
{
    switch (dbType) {
        case DBTYPE_SQLSERVER:
            return std::make_shared<CChangeSQLServerHandler2024>(upgradeDatabase, metaDictionary, connection, dbName,
                                                                 dbUser);
        case DBTYPE_ORACLE:
            return std::make_shared<CChangeOracleHandler2024>(upgradeDatabase, metaDictionary, connection, dbName,
                                                              dbUser);
        case DBTYPE_POSTGRESQL:
            return std::make_shared<CChangePGHandler2024>(upgradeDatabase, metaDictionary, connection, dbName, dbUser);
        default: break;
    }
    // Reached by every type outside the three cases. The message carries the type's integer; for
    // example, a type of 4 gives "dbType=4".
    FailLogged("CUpgradeChangeDataMgr2024::GetDatabaseHandler",
               "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType)),
               kUnsupportedDatabaseType);
}

// Both UpgradeChangeClass and PrepareHandler call this right after GetDatabaseHandler, before any
// handler statement runs.
void CUpgradeChangeDataMgr2024::FillExtroDatabaseInfo(HandlerPtr& handler)
{
    // The person and department tables come from the new metadata dictionary, not from the client
    // metadata the handler was built with.
    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    handler->m_personTable = newMeta->QueryClass("person")->GetTableName();
    handler->m_departmentTable = newMeta->QueryClass("department")->GetTableName();
    handler->SetLegacyTableNames();
    auto propertyMap = std::make_shared<CJsonObject>();
    // The path is the version upgrade folder plus "/change/propertyMap.json". The map is parsed
    // into a new object before it replaces the handler's m_propertyMap.
    propertyMap->CreateFromFile(GetMigrationState().GetVersionUpgradeCfgPath() + "/change/propertyMap.json");
    handler->m_propertyMap = std::move(propertyMap);
}

// Change notices and change requests.

bool CUpgradeChangeDataMgr2024::UpgradeEcn(const std::string& configFile)
{
    return UpgradeChangeClass(configFile, true);
}

bool CUpgradeChangeDataMgr2024::UpgradeEcr(const std::string& configFile)
{
    return UpgradeChangeClass(configFile, false);
}

// Reads the kind's mapping file into the locals below. When the file says no upgrade is needed,
// nothing touches the database and the call still returns true.
bool CUpgradeChangeDataMgr2024::UpgradeChangeClass(const std::string& configFile, bool ecn)
{
    bool needUpgrade = false;
    bool updateCreator = false;
    bool keepId = true;
    bool ignoreSameId = false;
    std::string middleTable, dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable;
    PropertyList properties;
    LoadPropertiesByConfig(configFile, "", needUpgrade, middleTable, properties, updateCreator, keepId, ignoreSameId,
                           dbName, dbUser, personTable, fromClass, fromTable, toClass, toTable);
    if (!needUpgrade) return true;

    const std::shared_ptr<CDBConnection> connection = GetHandlerContext().GetDatabaseConnection();
    const DBType dbType = GetHandlerContext().GetDatabaseType();
    const UpgradeDatabasePtr layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(dbType);
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    // The handler gets dbName and dbUser from the mapping file, whereas the link operations use
    // the migration state's names.
    HandlerPtr handler = GetDatabaseHandler(layer, meta, connection, dbName, dbUser, dbType);
    FillExtroDatabaseInfo(handler);

    InTransaction(ecn ? "CUpgradeChangeDataMgr2024::UpgradeEcn" : "CUpgradeChangeDataMgr2024::UpgradeEcr", [&] {
        if (ecn) {
            // The person and organization helper tables are prepared after the kind's middle table
            // is filled and before UpdateApplicant and UpdateDepartment run.
            handler->InsertEcnMiddleTable(middleTable, toClass);
            handler->QueryPersonMiddleTableForEcn("person");
            handler->QueryDepartmentMiddleTableForEcn("organization");
        } else {
            handler->InsertEcrMiddleTable(middleTable, toClass);
            handler->QueryPersonMiddleTableForEcr("person");
            handler->QueryDepartmentMiddleTableForEcr("organization");
        }
        handler->UpdateApplicant(middleTable);
        handler->UpdateDepartment(middleTable);
        if (ecn)
            handler->UpdateEcnState(middleTable);
        else
            handler->UpdateEcrState(middleTable);
        handler->UpdateClassification(middleTable, ecn);

        // Runs after every handler update because it receives the middle table. ignoreSameId and
        // the mapped properties come from the mapping file.
        layer->UpgradeClass(connection, dbName, dbUser, fromTable, toTable, middleTable, ignoreSameId, properties);
        // Runs only when the mapping file sets updateCreator. It passes toTable and the mapping
        // file's personTable to the layer's creator and modifier update.
        if (updateCreator) layer->UpdateCreatorAndModifier(connection, toTable, personTable);
        // Example: if toTable's largest object_id is 1200 after the copy, the toClass sequence is
        // reset with 1200, so new objects get ids past the copied ones.
        layer->ResetSequence(connection, CUpgradeDatabase2024::GetSequenceName(toClass),
                             layer->QueryFieldMaxValue(connection, toTable, "object_id"));
    });
    return true;
}

// Links.

CUpgradeChangeDataMgr2024::LinkRun CUpgradeChangeDataMgr2024::PrepareLinkRun(const std::string& changeKind,
                                                                             bool withHandler)
{
    // dbName and dbUser come from the migration state here, while the connection and the layer
    // belong to the handler context.
    LinkRun run;
    run.dbName = GetMigrationState().GetDBName();
    run.dbUser = GetMigrationState().GetDBUser();
    run.connection = GetHandlerContext().GetDatabaseConnection();
    run.layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(GetHandlerContext().GetDatabaseType());
    // Passing withHandler as false lets UpgradeRelatedLinks test table presence before the
    // metadata is loaded and the handler is built.
    if (withHandler) PrepareHandler(changeKind, run);
    return run;
}

void CUpgradeChangeDataMgr2024::PrepareHandler(const std::string& changeKind, LinkRun& run)
{
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    run.handler = GetDatabaseHandler(run.layer, meta, run.connection, run.dbName, run.dbUser,
                                     GetHandlerContext().GetDatabaseType());
    FillExtroDatabaseInfo(run.handler);
    run.middleTable = CUpgradeDatabase2024::GetMiddleTableName(changeKind);
}

// The table comes from the new metadata's link definition, so linkClass must be a link that
// metadata knows. The sequence name is built from the link class, not from the table.
void CUpgradeChangeDataMgr2024::ResetLinkSequence(const LinkRun& run, const std::string& linkClass)
{
    const std::string table = CNewMetaDictionary::Get()->QueryLink(linkClass)->GetTableName();
    run.layer->ResetSequence(run.connection, CUpgradeDatabase2024::GetSequenceName(linkClass),
                             run.layer->QueryFieldMaxValue(run.connection, table, "object_id"));
}

bool CUpgradeChangeDataMgr2024::UpgradeEcmRelatedObj(const std::string& changeKind, const std::string& fromLinkTable,
                                                     const std::string& linkTable)
{
    return UpgradeRelatedLinks(changeKind, fromLinkTable, linkTable, false,
                               "CUpgradeChangeDataMgr2024::UpgradeEcmRelatedObj");
}

bool CUpgradeChangeDataMgr2024::UpgradeEcmBelongedObj(const std::string& changeKind, const std::string& fromLinkTable,
                                                      const std::string& linkTable)
{
    return UpgradeRelatedLinks(changeKind, fromLinkTable, linkTable, true,
                               "CUpgradeChangeDataMgr2024::UpgradeEcmBelongedObj");
}

// owners selects the belonged-object path, and function names the transaction.
bool CUpgradeChangeDataMgr2024::UpgradeRelatedLinks(const std::string& changeKind, const std::string& fromLinkTable,
                                                    const std::string& linkTable, bool owners, const char* function)
{
    LinkRun run = PrepareLinkRun(changeKind, false);
    // The source link table is looked up on the migration state's connection, while run.connection
    // belongs to the handler context.
    const std::shared_ptr<CDBConnection> legacy = GetMigrationState().GetDatabaseConnection();
    // A missing source table ends the call with true before any metadata is loaded.
    if (!CTablePresence::Exists(*run.layer, legacy, fromLinkTable)) return true;
    PrepareHandler(changeKind, run);
    // The handler decides from the middle table, the source table and the target link table
    // whether writing is still needed. A false answer ends the call with true.
    if (!run.handler->NeedUpdateRelatedObjs(run.middleTable, fromLinkTable, linkTable)) return true;

    const bool ecn = IsKind(changeKind, "ecn");
    // A change kind other than ecn or ecr does nothing and still returns true.
    if (!ecn && !IsKind(changeKind, "ecr")) return true;
    // kind is passed twice to the handler and builds the link class name. For example, "ecr" gives
    // ecr_to_changeable_object, stored in t_ecr_to_changeable_object.
    const std::string kind = ecn ? "ecn" : "ecr";
    InTransaction(function, [&] {
        // The owners path writes only product owners into t_form_to_owner. Its return leaves the
        // lambda, not the function.
        if (owners) {
            run.handler->UpdateEcmRelatedObjs(run.middleTable, kind, kind, "t_ecmbelongedobj", "form_to_owner",
                                              "t_form_to_owner", {"product"});
            ResetLinkSequence(run, "form_to_owner");
            return;
        }
        const std::string linkClass = kind + "_to_changeable_object";
        // Document classes go through the document form of the handler call, and BOMs and parts
        // through the general form. Both write the same link class, whose sequence is reset once
        // after both calls.
        run.handler->UpdateEcmRelatedObjsForDoc(run.middleTable, kind, kind, "t_ecmrelatedobj", linkClass,
                                                "t_" + linkClass,
                                                {"document", "drawing", "3ddocument", "cappdocument"});
        run.handler->UpdateEcmRelatedObjs(run.middleTable, kind, kind, "t_ecmrelatedobj", linkClass, "t_" + linkClass,
                                          {"bom", "part"});
        ResetLinkSequence(run, linkClass);
    });
    return true;
}

// changeKind is tested against ecn and ecr separately. When it is neither, no test runs and the
// transaction only restarts the sequence.
bool CUpgradeChangeDataMgr2024::UpgradeFMSignature(const std::string& changeKind, const std::string&)
{
    LinkRun run = PrepareLinkRun(changeKind, true);
    const bool ecn = IsKind(changeKind, "ecn");
    const bool ecr = IsKind(changeKind, "ecr");
    if (ecn && !run.handler->NeedUpdateFMLinkForEcn(run.middleTable, "t_fmsignature", "t_signable_object_to_signature"))
        return true;
    if (ecr && !run.handler->NeedUpdateFMLinkForEcr(run.middleTable, "t_fmsignature", "t_signable_object_to_signature"))
        return true;
    // Both kinds write the same link class, so one sequence reset follows whichever inserts ran.
    InTransaction("CUpgradeChangeDataMgr2024::UpgradeFMSignature", [&] {
        if (ecn) run.handler->InsertSignatureLinkDataForEcn("signable_object_to_signature");
        if (ecr) run.handler->InsertSignatureLinkDataForEcr("signable_object_to_signature");
        ResetLinkSequence(run, "signable_object_to_signature");
    });
    return true;
}

bool CUpgradeChangeDataMgr2024::UpgradeFMRefDoc(const std::string& changeKind, const std::string&)
{
    // Lists five document classes, including pmcappdocument, which the related-object path does
    // not list.
    static const char* const kDocClasses[] = {"document", "3ddocument", "cappdocument", "drawing", "pmcappdocument"};
    LinkRun run = PrepareLinkRun(changeKind, true);
    const bool ecn = IsKind(changeKind, "ecn");
    const bool ecr = IsKind(changeKind, "ecr");
    if (ecn &&
        !run.handler->NeedUpdateFMLinkForEcn(run.middleTable, "t_fmreferencedobj", "t_form_to_reference_documenation"))
        return true;
    if (ecr &&
        !run.handler->NeedUpdateFMLinkForEcr(run.middleTable, "t_fmreferencedobj", "t_form_to_reference_documenation"))
        return true;
    InTransaction("CUpgradeChangeDataMgr2024::UpgradeFMRefDoc", [&] {
        // One insert runs per document class; for "ecn", that is five InsertRefDocDataForEcn
        // calls. A single sequence reset after the loop covers all of them.
        for (const char* docClass : kDocClasses) {
            if (ecn) run.handler->InsertRefDocDataForEcn("form_to_reference_documenation", docClass);
            if (ecr) run.handler->InsertRefDocDataForEcr("form_to_reference_documenation", docClass);
        }
        ResetLinkSequence(run, "form_to_reference_documenation");
    });
    return true;
}

// Only "ecn" writes links. For any other kind no test runs and the transaction only restarts the
// ecn_to_ecr sequence.
bool CUpgradeChangeDataMgr2024::UpgradeEcnRelatedEcr(const std::string& changeKind, const std::string&)
{
    LinkRun run = PrepareLinkRun(changeKind, true);
    const bool ecn = IsKind(changeKind, "ecn");
    if (ecn && !run.handler->NeedUpdateEcrLinkForEcn(run.middleTable, "t_ecnrelatedecr", "t_ecn_to_ecr")) return true;
    InTransaction("CUpgradeChangeDataMgr2024::UpgradeEcnRelatedEcr", [&] {
        if (ecn) run.handler->InsertEcrLinkDataForEcn("ecn_to_ecr");
        ResetLinkSequence(run, "ecn_to_ecr");
    });
    return true;
}
