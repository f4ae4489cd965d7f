/*
 * Moves the 2024 document references into the new related-item link through the link middle table,
 * in one transaction on the handler's connection. Invoke counts the 2024 link rows on the
 * migration state's connection and the middle-table rows on the target, and stops when the first
 * count is zero or the second is not. Otherwise it keeps the document classes whose revision table
 * exists and fills the middle table once per ordered pair of them through
 * ConvertExternRefLinkToMiddleTable. It then copies the links once through
 * UpgradeDocumentExternRefLink, and both helpers hand the SQL to a fresh CDocumentReferenceSql on
 * the same layer.
 */
#include "UpgradeDocumentExternRef.h"

#include "DocumentReferenceSql.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"

namespace {

const CStrategyRegistration<CUpgradeDocumentExternRef> s_registration("CUpgradeDocumentExternRef");

const char* const kFunction = "CUpgradeDocumentExternRef::Invoke";
const char* const kLegacyLink = "DocumentExternRef";
const char* const kRootDocumentClass = "document";
const char* const kNewLink = "documentation_related_item_to_child";

// The revision middle table of a document class.
std::string RevisionTable(const std::string& documentClass)
{
    // Appends "rev" to the class's middle-table name; Invoke uses the result both to test whether
    // a class was migrated and as each role's revision table.
    return CUpgradeDatabase2024::GetMiddleTableName(documentClass) + "rev";
}

}  // namespace

CUpgradeDocumentExternRef::~CUpgradeDocumentExternRef() = default;

void CUpgradeDocumentExternRef::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string linkTable = meta->GetLink(kLegacyLink)->GetTableName();
    // The root class comes first, then its sub-classes as the 2024 metadata lists them; this order
    // fixes the order of the pair statements.
    std::vector<std::string> classes{kRootDocumentClass};
    for (const std::string& sub : meta->GetSubClasses(kRootDocumentClass)) classes.push_back(sub);

    const LayerPtr layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // An empty 2024 link table returns before the target database is touched or a transaction
    // begins.
    const int64_t sourceCount = layer->QueryCount(migrationState.GetDatabaseConnection(), linkTable);
    if (sourceCount == 0) return;

    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    const std::string linkMiddleTable = CUpgradeDatabase2024::GetMiddleTableName(kLegacyLink);
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string toTable = CNewMetaDictionary::Get()->QueryLink(kNewLink)->GetTableName();

    // A middle table that exists but holds no rows does not stop the step; it is filled as on a
    // first run.
    if (layer->ExistTable(target, linkMiddleTable)) {
        const int64_t middleCount = layer->QueryCount(target, linkMiddleTable);
        if (middleCount > 0) {
            // Differing counts only reach the info log and the step still returns, so a partly
            // filled middle table is left as it is.
            if (middleCount != sourceCount)
                CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                            "tableDataCount != middleDataCount. fromTable:" + linkTable +
                                " tableDataCount=" + std::to_string(sourceCount) + "middleTable:" + linkMiddleTable +
                                " middleDataCount=" + std::to_string(middleCount));
            return;
        }
    }

    // A class middle table is taken to exist where its revision table does.
    std::vector<std::string> revised;
    // A class without a revision table takes part in no pair. With three classes kept, the loop
    // below makes nine calls, each class also paired with itself.
    for (const std::string& cls : classes)
        if (layer->ExistTable(target, RevisionTable(cls))) revised.push_back(cls);

    // The pair inserts and the final copy share this transaction; if any of them throws,
    // CommitTrans is not reached.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    for (const std::string& roleA : revised)
        for (const std::string& roleB : revised)
            ConvertExternRefLinkToMiddleTable(target, layer, dbName, dbUser, linkTable,
                                              CUpgradeDatabase2024::GetMiddleTableName(roleA), RevisionTable(roleA),
                                              CUpgradeDatabase2024::GetMiddleTableName(roleB), RevisionTable(roleB),
                                              kNewLink, linkMiddleTable);
    // Runs once, after every pair, so the copy reads the links of all class pairs.
    UpgradeDocumentExternRefLink(target, layer, dbName, dbUser, linkTable, toTable, linkMiddleTable);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

void CUpgradeDocumentExternRef::CollectorOtherProperties(std::vector<std::shared_ptr<CJsonObject>>& properties)
{
    CDocumentReferenceSql::AppendOtherProperties(properties, false);
}

void CUpgradeDocumentExternRef::ConvertExternRefLinkToMiddleTable(
    const ConnectionPtr& connection, const LayerPtr& layer, const std::string& dbName, const std::string& dbUser,
    const std::string& linkTable, const std::string& roleAMiddleTable, const std::string& roleARevisionTable,
    const std::string& roleBMiddleTable, const std::string& roleBRevisionTable, const std::string& toLink,
    const std::string& linkMiddleTable)
{
    CDocumentReferenceSql(layer, false)
        .InsertMiddleTable(connection, dbName, dbUser, linkTable, roleAMiddleTable, roleARevisionTable,
                           roleBMiddleTable, roleBRevisionTable, toLink, linkMiddleTable);
}

void CUpgradeDocumentExternRef::UpgradeDocumentExternRefLink(const ConnectionPtr& connection, const LayerPtr& layer,
                                                             const std::string& dbName, const std::string& dbUser,
                                                             const std::string& linkTable, const std::string& toTable,
                                                             const std::string& linkMiddleTable)
{
    std::vector<std::shared_ptr<CJsonObject>> properties;
    CollectorOtherProperties(properties);
    CDocumentReferenceSql(layer, false)
        .CopyLinks(connection, dbName, dbUser, linkTable, toTable, linkMiddleTable, properties);
}
