/*
 * Turns each 2024 recycle-bin row of a deleted link into a new "recycle_bin_item_to_recyclables"
 * link, one 2024 link class per pass. Invoke reads the distinct LINK_CLASS_ID values of the 2024
 * RecycleLink table over the migration state's connection. For each class it finds the 2024 link
 * and its middle table. It then inserts through the handler context's connection, using an INSERT
 * … SELECT that joins the 2024 rows to "U_RcyItm", the new item table and that middle table. Every
 * insert and its marker share one transaction, committed only after the closing delete of items
 * without an entry.
 */
#include "UpgradeRecycleLinkStrategy2024.h"

#include "NewMetaDictionary.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeInfoHelper2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/sqlidentifier.h"

#include <unordered_map>

namespace {

const CStrategyRegistration<CUpgradeRecycleLinkStrategy2024> s_registration("CUpgradeRecycleLinkStrategy2024");

const char* const kFunction = "CUpgradeRecycleLinkStrategy2024::Invoke";
const char* const kItemMiddleTable = "U_RcyItm";
const char* const kLink = "recycle_bin_item_to_recyclables";

void LogError(const std::string& text)
{
    CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error, text);
}

}  // namespace

CUpgradeRecycleLinkStrategy2024::~CUpgradeRecycleLinkStrategy2024() = default;

void CUpgradeRecycleLinkStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Set before any query, so the context works on recycled entries only for the whole run.
    CRecycleContext recycle(handlerContext);
    recycle.SetOnlyRecycle();
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string recycleTable = meta->GetClass("RecycleLink")->GetTableName();

    const std::shared_ptr<CDBConnection> oldConnection = migrationState.GetDatabaseConnection();
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::string recycleLinks =
        layer->GetQualifiedTableName(migrationState.GetDBName(), migrationState.GetDBUser(), recycleTable);
    // An empty 2024 table means there are no links to move; this return comes before the check of
    // "U_RcyItm", so nothing is logged.
    if (layer->QueryCount(oldConnection, recycleLinks) == 0) return;
    // The item middle table maps 2024 recycle items to new recycle_bin_item rows; without it no
    // join can find an item, so the whole step is skipped with an info record.
    if (!layer->ExistTable(connection, kItemMiddleTable)) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "midTable<U_RcyItm> is not exist, the RcyItm class is not upgraded! There is no way to upgrade "
                    "<t_RecycleLink> table!");
        return;
    }

    // The first link of an id counts.
    std::unordered_map<uint32_t, std::shared_ptr<CMetaLink2024>> links;
    for (const auto& link : meta->GetLinks()) links.emplace(link->GetClassId(), link);

    const std::shared_ptr<CMetaDictionary> newMeta = CNewMetaDictionary::Get();
    const std::string itemTable = CSqlIdentifier::Check(newMeta->QueryClass("recycle_bin_item")->GetTableName());
    const std::string linkTable = CSqlIdentifier::Check(newMeta->QueryLink(kLink)->GetTableName());
    // Kept as SQL text, not a value: placed in the SELECT list, the sequence yields a fresh
    // object_id for each inserted row.
    const std::string nextId = layer->GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(kLink));

    // Begun before the loop, so a statement that throws leaves no link and no marker of any class
    // behind.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    CDatabaseWrapper classQuery(oldConnection);
    classQuery.InitializeSQL("SELECT DISTINCT  LINK_CLASS_ID FROM " + recycleLinks);
    CDatabaseWrapper db(connection);
    CUpgradeInfoHelper2024 info;
    for (CRecordsetWrapper rs(classQuery.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        const int32_t classId = rs.GetInt32FieldByIndex(0);
        const std::string id = std::to_string(classId);
        // Class ids are read as int32 and looked up under the unsigned key the 2024 links were
        // stored with.
        const auto link = links.find(static_cast<uint32_t>(classId));
        if (link == links.end()) {
            LogError("linkClassId:" + id + " link not exist.");
            continue;
        }
        const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName(link->second->GetInternalName());
        // A 2024 link without a middle table had no objects migrated, so there is nothing to point
        // at; it is skipped with no record.
        if (!layer->ExistTable(connection, middleTable)) continue;
        // A middle table holding no internal name is logged and skipped before any insert.
        if (layer->QueryFirstInternalName(connection, middleTable).empty()) {
            LogError("linkClassId:" + id + " mapping internalname is empty.middletalbe" + middleTable);
            continue;
        }
        const std::string marker = "recycle_link_" + id;
        // A class marked by an earlier committed run is not inserted again, which keeps a rerun
        // from duplicating its links.
        if (info.IsUpgraded(connection, marker)) continue;

        // rcylnk is the 2024 row. Its recycle object is found through U_RcyItm by source id and
        // class, and its link object through the link's middle table. The new row takes its
        // creator and creation time from the recycle item. Rows missing from either middle table
        // drop out of the inner joins.
        db.InitializeSQL(
            "INSERT INTO " + linkTable +
            "(object_id,internal_name,rolea_object_id,rolea_internal_name,roleb_object_id,roleb_internal_name,creator,"
            "creator_object_id,creator_internal_name,creation_datetime) SELECT " +
            nextId + ",'" + kLink +
            "',rcyItem.object_id,rcyItem.internal_name,lnkMid.object_id,lnkMid.internal_name, rcyItem.creator,"
            "rcyItem.creator_object_id,rcyItem.creator_internal_name,rcyItem.creation_datetime FROM " +
            recycleLinks + " rcylnk INNER JOIN " + kItemMiddleTable +
            " rcyItemMid on rcylnk.recycle_objid=rcyItemMid.source_object_id AND "
            "rcylnk.recycle_class_id=rcyItemMid.source_class_id INNER JOIN " +
            itemTable +
            " rcyItem ON rcyItemMid.object_id=rcyItem.object_id AND rcyItemMid.internal_name=rcyitem.internal_name "
            "INNER JOIN " +
            CSqlIdentifier::Check(middleTable) +
            " lnkMid ON rcylnk.link_objid=lnkMid.source_object_id AND rcylnk.link_class_id=lnkMid.source_class_id "
            "WHERE rcylnk.link_class_id=?");
        // Binds the one ? of the WHERE clause, so each pass inserts only the rows of its own link
        // class.
        db.AddParameter("link_class_id", classId);
        db.ExecuteSQL();
        // Written through the same connection inside the open transaction, so the marker commits
        // or is lost together with its links.
        info.RecordUpgradeInfo(connection, marker);
    }
    // Runs after every class, marked or not, so each run deletes the items left without an entry.
    db.InitializeSQL("delete from t_recycle_bin_item where entry_internal_name is null");
    db.ExecuteSQL();
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
