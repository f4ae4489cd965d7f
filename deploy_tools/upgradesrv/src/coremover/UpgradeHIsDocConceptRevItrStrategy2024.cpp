/*
 * Handles the objects of every new class of the concept "is_documentation" within each 2024
 * snapshot. Their revision and iteration marks are read from the 2024 history tables of the links
 * "<class>_to_revision" and "<class>_revision_to_iteration", found through the link mapping index.
 * Invoke pages through all "snapshot" objects and makes each in turn the handler context's
 * snapshot. For each class with objects in that snapshot it fills MarkTables with the tables,
 * kept-id flags and a snapshot filter from SnapshotCondition, and passes them to CompleteClass.
 * StoreChanged stores the changed entities of a snapshot together.
 */
#include "UpgradeHIsDocConceptRevItrStrategy2024.h"

#include "NewMetaDictionary.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/sqlidentifier.h"

#include <set>

namespace {

const CStrategyRegistration<CUpgradeHIsDocConceptRevItrStrategy2024> s_registration(
    "CUpgradeHIsDocConceptRevItrStrategy2024");

const char* const kFunction = "CUpgradeHIsDocConceptRevItrStrategy2024::Invoke";
const char* const kSnapshotClass = "snapshot";
const char* const kDocumentationConcept = "is_documentation";

}  // namespace

CUpgradeHIsDocConceptRevItrStrategy2024::~CUpgradeHIsDocConceptRevItrStrategy2024() = default;

void CUpgradeHIsDocConceptRevItrStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Recycled objects are included for the whole run when the context excluded them. switched
    // records this, so the exclusion is set back on both exits, the early return and the end.
    CRecycleContext recycle(handlerContext);
    const bool switched = recycle.IsExcludeRecycle();
    if (switched) recycle.SetIncludeRecycle();
    const LinkMappingIndex index = ReadLinkMappingIndex(migrationState, kFunction);

    CSimpleQueryStrategy strategy;
    CSimpleQuery query(handlerContext);
    CDatabaseWrapper legacy(migrationState.GetDatabaseConnection());
    const Meta2024Ptr meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);

    strategy.SetQueryClass(kSnapshotClass);
    const int64_t snapshotCount = query.QueryCount(strategy);
    // With no snapshot objects there is nothing to do, and the recycle setting is restored before
    // returning.
    if (snapshotCount == 0) {
        if (switched) recycle.SetExcludeRecycle();
        return;
    }
    EntityList snapshots;
    QueryAllObjsByPage(handlerContext, snapshotCount, strategy, kSnapshotClass, snapshots);
    std::set<std::string> classNames;
    // A set keeps each class name once, in sorted order, even if the concept query lists it twice.
    for (const auto& cls : CNewMetaDictionary::Get()->QueryClassesOfConcept(kDocumentationConcept))
        classNames.insert(cls->GetInternalName());

    // The context's snapshot is saved and set back after the loop, since each iteration replaces
    // it. The batch helper and queries are built anew after each SetSnapshot.
    const std::shared_ptr<CEntity> formerSnapshot = handlerContext.GetSnapshot();
    for (const EntityPtr& snapshot : snapshots) {
        handlerContext.SetSnapshot(snapshot);
        CBatchPersistenceHelper batch(handlerContext);
        CSimpleQuery snapshotQuery(handlerContext);
        CRelatedQuery related(handlerContext);
        EntityList changed;
        for (const std::string& className : classNames) {
            strategy.SetQueryClass(className);
            const int64_t count = snapshotQuery.QueryCount(strategy);
            if (count == 0) continue;
            MarkTables tables;
            // A link missing from the index or the 2024 metadata leaves its table and keep-id flag
            // as MarkTables holds them.
            GetLinkHTableOfV2024(className + "_to_revision", index, meta, tables.revisionTable, tables.revisionKeepId);
            GetLinkHTableOfV2024(className + "_revision_to_iteration", index, meta, tables.iterationTable,
                                 tables.iterationKeepId);
            tables.revisionSnapshotCondition =
                SnapshotCondition(handlerContext, className + "_to_revision", index, snapshot->GetObjectId());
            tables.iterationSnapshotCondition = SnapshotCondition(
                handlerContext, className + "_revision_to_iteration", index, snapshot->GetObjectId());
            CompleteClass(handlerContext, strategy, count, className, tables, legacy, related, changed);
        }
        // Each snapshot's changes are stored through its own batch before the next snapshot is
        // set.
        StoreChanged(handlerContext, batch, changed, kFunction);
    }
    handlerContext.SetSnapshot(formerSnapshot);
    if (switched) recycle.SetExcludeRecycle();
}

void CUpgradeHIsDocConceptRevItrStrategy2024::GetLinkHTableOfV2024(const std::string& linkName,
                                                                   const LinkMappingIndex& index,
                                                                   const Meta2024Ptr& meta, std::string& table,
                                                                   bool& keepId)
{
    // The table and keepId are written only when the mapped link is found, so a miss changes
    // neither.
    bool keep = false;
    if (const auto link = FindMappedLink(linkName, index, meta, keep)) {
        table = link->GetHistoryTableName();
        keepId = keep;
    }
}

std::string CUpgradeHIsDocConceptRevItrStrategy2024::SnapshotCondition(CHandlerContext& handlerContext,
                                                                       const std::string& linkName,
                                                                       const LinkMappingIndex& index,
                                                                       int64_t snapshotId)
{
    const auto mapping = index.find(linkName);
    if (mapping == index.end()) return "";
    // Named as the history migration of the link names it: by the file's "from_link".
    const std::string middleTable = CSqlIdentifier::Check(
        CUpgradeDatabase2024::GetMiddleHTableName(mapping->second->GetStringValue("from_link")));
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    if (!CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())
             ->ExistTable(target, middleTable)) {
        // The link's history rows were not migrated: its marks (read only
        // with kept ids) are then read by link id alone, from whichever 2024
        // history row comes first.
        const auto [present, keepId] = mapping->second->GetPropertyBoolValue("keep_id");
        // The infomsg record is written when the mapping has no "keep_id" or sets it true; an
        // explicit false writes nothing.
        if (!present || keepId)
            CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                        "history midTable " + middleTable + " is not exist, the marks of link " + linkName +
                            " are read by link id alone. fromLink:" + mapping->second->GetStringValue("from_link") +
                            " snapshot:" + std::to_string(snapshotId));
        return "";
    }
    CDatabaseWrapper db(target);
    // The middle table name passes CSqlIdentifier::Check before being placed in the SQL, and the
    // snapshot id is a number. Distinct, ordered (source snapshot id, class id) pairs keep the
    // clause the same between runs.
    db.InitializeSQL("SELECT DISTINCT source_snapshot_object_id, source_snapshot_class_id FROM " + middleTable +
                     " WHERE snapshot_object_id=" + std::to_string(snapshotId) + " ORDER BY 1, 2");
    std::string condition;
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext())
        condition += std::string(condition.empty() ? "" : " or ") + "(snapshot_id=" +
                     std::to_string(rs.GetInt64FieldByIndex(0)) + " and snapshot_class_id=" +
                     std::to_string(rs.GetInt64FieldByIndex(1)) + ")";
    // For pairs (5,7) and (6,7) this gives " and ((snapshot_id=5 and snapshot_class_id=7) or
    // (snapshot_id=6 and snapshot_class_id=7))", which is appended to a WHERE clause. With no
    // pairs it gives an empty string, so no filter is applied.
    return condition.empty() ? "" : " and (" + condition + ")";
}
