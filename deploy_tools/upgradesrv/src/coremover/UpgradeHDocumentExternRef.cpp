/*
 * Moves the history rows of the 2024 link "DocumentExternRef" into the new link's history table in
 * two SQL stages built by CDocumentReferenceSql in its history mode (the true argument). Invoke
 * first decides from the link's behaviour, its 2024 history row count and the existing history
 * middle table whether anything is to be done. Then, in one transaction, InsertHMiddleTable fills
 * the middle table once per ordered pair of document classes that have a revision middle table.
 * Last, UpgradeHDocumentExternRefLink copies the middle table's rows, adding the property items of
 * CollectorOtherProperties.
 */
#include "UpgradeHDocumentExternRef.h"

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

const CStrategyRegistration<CUpgradeHDocumentExternRef> s_registration("CUpgradeHDocumentExternRef");

const char* const kFunction = "CUpgradeHDocumentExternRef::Invoke";
const char* const kLegacyLink = "DocumentExternRef";
const char* const kRootDocumentClass = "document";
const char* const kNewLink = "documentation_related_item_to_child";

}  // namespace

CUpgradeHDocumentExternRef::~CUpgradeHDocumentExternRef() = default;

void CUpgradeHDocumentExternRef::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const auto legacyLink = meta->GetLink(kLegacyLink);
    // A link that keeps no snapshots has no history to move, and this check comes before any
    // database work.
    if (legacyLink->SupportBehavior("DisableSnapshot")) return;
    const std::string linkHTable = legacyLink->GetHistoryTableName();
    std::vector<std::string> classes{kRootDocumentClass};
    // The role classes are "document" followed by every sub-class the 2024 metadata gives it.
    for (const std::string& sub : meta->GetSubClasses(kRootDocumentClass)) classes.push_back(sub);

    const LayerPtr layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // This count is taken on the migration state's 2024 connection, while every later statement
    // runs on the handler context's connection.
    const int64_t sourceCount = layer->QueryCount(migrationState.GetDatabaseConnection(), linkHTable);
    if (sourceCount == 0) return;

    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    const std::string linkHMiddleTable = GetMiddleHTableName(kLegacyLink);
    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    const std::string toHTable = CNewMetaDictionary::Get()->QueryLink(kNewLink)->GetHistoryTableName();

    // A middle table that already holds rows marks the link as done, so a second run returns here.
    // When that count differs from the 2024 history count, an infomsg record notes it, but nothing
    // is redone. An absent or empty middle table goes on to the copy.
    if (layer->ExistTable(target, linkHMiddleTable)) {
        const int64_t middleCount = layer->QueryCount(target, linkHMiddleTable);
        if (middleCount != 0) {
            if (middleCount != sourceCount)
                CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                            "tableDataCount != middleDataCount. fromHTable:" + linkHTable +
                                " tableDataCount=" + std::to_string(sourceCount) + "; middleHTable:" +
                                linkHMiddleTable + " middleDataCount = " + std::to_string(middleCount));
            return;
        }
    }

    // A class without a revision middle table takes part in no pair.
    std::vector<std::string> revised;
    // Only classes whose "UH_" + class + "rev" table exists on the target enter the pairs. With n
    // such classes, n*n statements run, each class also paired with itself: document and one
    // sub-class give four.
    for (const std::string& cls : classes)
        if (layer->ExistTable(target, GetMiddleHTableName(cls) + "rev")) revised.push_back(cls);

    // Begin and commit are checked through CPlatformCall::Check with kFunction named, and all pair
    // inserts and the copy run between them.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    for (const std::string& roleA : revised)
        for (const std::string& roleB : revised)
            InsertHMiddleTable(target, layer, dbName, dbUser, linkHTable, GetMiddleHTableName(roleA),
                               GetMiddleHTableName(roleA) + "rev", GetMiddleHTableName(roleB),
                               GetMiddleHTableName(roleB) + "rev", kNewLink, linkHMiddleTable);
    // Runs once after all pairs, so it copies every row the pair statements recorded.
    UpgradeHDocumentExternRefLink(target, layer, dbName, dbUser, linkHTable, toHTable, linkHMiddleTable);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

void CUpgradeHDocumentExternRef::CollectorOtherProperties(std::vector<std::shared_ptr<CJsonObject>>& properties)
{
    CDocumentReferenceSql::AppendOtherProperties(properties, true);
}

void CUpgradeHDocumentExternRef::InsertHMiddleTable(const ConnectionPtr& connection, const LayerPtr& layer,
                                                    const std::string& dbName, const std::string& dbUser,
                                                    const std::string& linkHTable, const std::string& roleAMiddleTable,
                                                    const std::string& roleARevisionTable,
                                                    const std::string& roleBMiddleTable,
                                                    const std::string& roleBRevisionTable, const std::string& toLink,
                                                    const std::string& linkHMiddleTable)
{
    CDocumentReferenceSql(layer, true)
        .InsertMiddleTable(connection, dbName, dbUser, linkHTable, roleAMiddleTable, roleARevisionTable,
                           roleBMiddleTable, roleBRevisionTable, toLink, linkHMiddleTable);
}

void CUpgradeHDocumentExternRef::UpgradeHDocumentExternRefLink(const ConnectionPtr& connection,
                                                               const LayerPtr& layer, const std::string& dbName,
                                                               const std::string& dbUser,
                                                               const std::string& linkHTable,
                                                               const std::string& toHTable,
                                                               const std::string& linkHMiddleTable)
{
    std::vector<std::shared_ptr<CJsonObject>> properties;
    CollectorOtherProperties(properties);
    CDocumentReferenceSql(layer, true)
        .CopyLinks(connection, dbName, dbUser, linkHTable, toHTable, linkHMiddleTable, properties);
}

std::string CUpgradeHDocumentExternRef::GetMiddleHTableName(const std::string& name)
{
    return CUpgradeDatabase2024::GetMiddleHTableName(name);
}
