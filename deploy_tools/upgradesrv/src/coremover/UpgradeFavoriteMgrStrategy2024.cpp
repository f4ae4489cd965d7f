/*
 * Turns each pending 2024 favourite link into a follow link in three stages. Invoke first reads
 * the 2024 link rows and keeps those whose object id the link middle table does not hold yet. It
 * then resolves every favourite item to its restored new object through the class middle tables,
 * and every person through the person middle table, using CMiddleRow for each single-row lookup. A
 * CLink is created only for a person and object pair not seen before, keyed by FollowKey, and the
 * new links are persisted and every migrated row recorded with RecordLink inside one transaction
 * at the end.
 */
#include "UpgradeFavoriteMgrStrategy2024.h"

#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaLink2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/persistence.h"
#include "kel/sqlidentifier.h"

#include <map>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

namespace {

const CStrategyRegistration<CUpgradeFavoriteMgrStrategy2024> s_registration("CUpgradeFavoriteMgrStrategy2024");

const char* const kFunction = "CUpgradeFavoriteMgrStrategy2024::Invoke";
const char* const kFavoriteLink = "PersonFavoriteItem";
const char* const kFavoriteItemClass = "FavoriteItem";
const char* const kPersonMiddleTable = "U_person";
const char* const kFollowableConcept = "is_followable";
const char* const kFollowLink = "person_to_followable_object";
const char* const kPersonClass = "person";

// kDataError goes with a missing or repeated middle-table row, kNotFollowable with a favourite
// item whose new class lacks the followable concept.
constexpr int32_t kDataError = static_cast<int32_t>(0xA4C0002E);
constexpr int32_t kNotFollowable = static_cast<int32_t>(0xA4140004);

using ConnectionPtr = std::shared_ptr<CDBConnection>;

void Info(const std::string& text)
{
    CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info, text);
}

// One row of the 2024 link table.
struct FavoriteLinkRow {
    // Read from the 2024 columns obj_id, class_id, rolea_id, rolea_class_id, roleb_id and
    // roleb_class_id, and written back unchanged into the source_* columns of the middle table.
    int32_t objectId, classId, roleAId, roleAClassId, roleBId, roleBClassId;
};

// A new link, identified by its two ends: one per person and followed object.
using FollowKey = std::tuple<int64_t, std::string, int64_t>;

// Role A is the person and role B the followed object, so a key read back from the middle table
// equals the key Invoke builds from a restored person and object, and both meet on the same map
// entry.
FollowKey KeyOf(const CLink& link)
{
    return {link.GetRoleAId(), link.GetRoleBInternalName(), link.GetRoleBId()};
}

// The single middle-table row of a 2024 object: "Database data is not true!"
// when there is none or more than one (checked once the caller has read it).
class CMiddleRow {
public:
    // The query runs in the constructor with the checked table name and the id written as a number
    // (id 7 ends it with "where source_object_id=7"), so an object with no row fails here, before
    // Row or CheckSingle can be called.
    CMiddleRow(const ConnectionPtr& connection, const std::string& table, int32_t sourceObjectId)
        : m_sql("select * from " + CSqlIdentifier::Check(table) + " where source_object_id=" +
                std::to_string(sourceObjectId))
    {
        CDatabaseWrapper db(connection);
        db.InitializeSQL(m_sql);
        m_rows = std::make_unique<CRecordsetWrapper>(db.ExecuteSQLResult());
        if (m_rows->IsEof()) FailLogged(kFunction, "Database data is not true! There is no data,sql is<" + m_sql + ">", kDataError);
    }
    const CRecordsetWrapper& Row() const { return *m_rows; }
    void CheckSingle(const char* moreThanOneText) const
    {
        // The caller's text ends with "<" and the stored statement plus ">" closes it, so the
        // failure message shows the exact query.
        if (m_rows->GetRecordCount() > 1) FailLogged(kFunction, moreThanOneText + m_sql + ">", kDataError);
    }

private:
    std::string m_sql;
    std::unique_ptr<CRecordsetWrapper> m_rows;
};

// Restores the stored new object. A middle-table row may name an object that
// is gone (the person step removes the 2024 built-in logins after copying
// them): that favourite is left out with a record, and the others migrate.
std::shared_ptr<CEntity> RestoreObject(CObjectPersistenceMgr& persistence, const std::string& internalName,
                                       int64_t objectId)
{
    // Only the internal name and object id are set beforehand; on success the same entity, filled
    // by Restore, is returned.
    auto entity = std::make_shared<CEntity>();
    entity->SetInternalName(internalName);
    entity->SetObjectId(objectId);
    if (persistence.Restore(*entity)) return entity;
    Info("Entity is not exist, its favorite is left out! internal_name is: " + internalName +
         " object_id is: " + std::to_string(objectId));
    return nullptr;
}

// The 2024 links recorded in the middle table, and the new link each maps to.
void ReadRecorded(const ConnectionPtr& target, const std::string& middleTable, std::unordered_set<int32_t>& recorded,
                  std::map<FollowKey, std::shared_ptr<CLink>>& links)
{
    CDatabaseWrapper db(target);
    db.InitializeSQL("select source_object_id, object_id, rolea_internal_name, rolea_object_id, roleb_internal_name, "
                     "roleb_object_id from " + middleTable);
    // Every recorded row is read, and each link is rebuilt with the follow link's internal name
    // rather than the stored internal_name column.
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        recorded.insert(rs.GetInt32Field("source_object_id"));
        auto link = std::make_shared<CLink>();
        link->SetInternalName(kFollowLink);
        link->SetObjectId(rs.GetInt64Field("object_id"));
        link->SetRoleAInternalName(rs.GetStringField("rolea_internal_name"));
        link->SetRoleAId(rs.GetInt64Field("rolea_object_id"));
        link->SetRoleBInternalName(rs.GetStringField("roleb_internal_name"));
        link->SetRoleBId(rs.GetInt64Field("roleb_object_id"));
        // Several 2024 links of one person to one object share a key; emplace keeps the first row
        // read for each key.
        links.emplace(KeyOf(*link), link);
    }
}

void RecordLink(const ConnectionPtr& target, const std::string& middleTable, const FavoriteLinkRow& row,
                const CLink& link)
{
    CDatabaseWrapper db(target);
    // Parameters follow the column list, one per placeholder, twelve in all.
    db.InitializeSQL("INSERT INTO " + middleTable +
                     "(source_object_id,source_class_id,source_rolea_id,source_rolea_class_id,source_roleb_id,"
                     "source_roleb_class_id,internal_name,object_id,rolea_internal_name,rolea_object_id,"
                     "roleb_internal_name,roleb_object_id) VALUES (?,?,?,?,?,?,?,?,?,?,?,?)");
    db.AddParameter("source_object_id", row.objectId);
    db.AddParameter("source_class_id", row.classId);
    db.AddParameter("source_rolea_id", row.roleAId);
    db.AddParameter("source_rolea_class_id", row.roleAClassId);
    db.AddParameter("source_roleb_id", row.roleBId);
    db.AddParameter("source_roleb_class_id", row.roleBClassId);
    db.AddParameter("internal_name", link.GetInternalName());
    db.AddParameter("object_id", link.GetObjectId());
    db.AddParameter("rolea_internal_name", link.GetRoleAInternalName());
    db.AddParameter("rolea_object_id", link.GetRoleAId());
    db.AddParameter("roleb_internal_name", link.GetRoleBInternalName());
    db.AddParameter("roleb_object_id", link.GetRoleBId());
    db.ExecuteSQL();
}

}  // namespace

CUpgradeFavoriteMgrStrategy2024::~CUpgradeFavoriteMgrStrategy2024() = default;

void CUpgradeFavoriteMgrStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CLinkFactory linkFactory(handlerContext);
    CObjectPersistenceMgr persistence(handlerContext);
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string linkTable = meta->GetLink(kFavoriteLink)->GetTableName();
    const ConnectionPtr legacy = migrationState.GetDatabaseConnection();
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());

    // The count uses the 2024 connection; an empty link table ends the step with an info line and
    // no write.
    if (layer->QueryCount(legacy, linkTable) == 0) {
        Info("The table is empty! table is : " + linkTable);
        return;
    }

    // The 2024 links recorded by an earlier run are migrated already.
    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    const std::string middleTable = CUpgradeDatabase2024::GetMiddleTableName(kFavoriteLink);
    const bool middleTableExists = layer->ExistTable(target, middleTable);
    std::unordered_set<int32_t> recorded;
    std::map<FollowKey, std::shared_ptr<CLink>> linkByEnds;
    // Only when the middle table exists; otherwise recorded stays empty and every 2024 link is
    // pending.
    if (middleTableExists) ReadRecorded(target, middleTable, recorded, linkByEnds);

    // Checked after the recorded links are read but before any 2024 row is: without the person
    // middle table no favourite can be resolved, so nothing is written.
    if (!layer->ExistTable(target, kPersonMiddleTable)) {
        Info("person midTable is not exist, the person class is not upgraded!");
        return;
    }

    const std::string dbName = migrationState.GetDBName();
    const std::string dbUser = migrationState.GetDBUser();
    std::vector<FavoriteLinkRow> pending;
    {
        CDatabaseWrapper db(legacy);
        db.InitializeSQL("select * from " + layer->GetQualifiedTableName(dbName, dbUser, linkTable));
        for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
            FavoriteLinkRow row{rs.GetInt32Field("obj_id"),  rs.GetInt32Field("class_id"),
                                rs.GetInt32Field("rolea_id"), rs.GetInt32Field("rolea_class_id"),
                                rs.GetInt32Field("roleb_id"), rs.GetInt32Field("roleb_class_id")};
            if (recorded.count(row.objectId) == 0) pending.push_back(row);
        }
    }
    // Every pending row is a 2024 link not recorded yet; when the middle table exists and none
    // remain, the step has nothing to add.
    if (middleTableExists && pending.empty()) return;

    std::unordered_map<uint32_t, std::shared_ptr<CMetaClass2024>> classesById;
    // Keyed by the 2024 class id as unsigned, matching the cast applied to itemclassid below; a
    // repeated id keeps its first class.
    for (const auto& cls : meta->GetClasses()) classesById.emplace(cls->GetClassId(), cls);
    std::set<std::string> followable;
    for (const auto& cls : CNewMetaDictionary::Get()->QueryClassesOfConcept(kFollowableConcept))
        followable.insert(cls->GetInternalName());

    // Every favourite item resolves to its new object: an object favoured
    // through several items is reached through each of them.
    std::unordered_map<int32_t, std::shared_ptr<CEntity>> followed;
    {
        const std::string itemTable =
            layer->GetQualifiedTableName(dbName, dbUser, meta->GetClass(kFavoriteItemClass)->GetTableName());
        CDatabaseWrapper db(legacy);
        db.InitializeSQL("select * from " + itemTable);
        for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
            // A favourite item of a class the 2024 metadata does not list is skipped without a log
            // line.
            const auto cls = classesById.find(static_cast<uint32_t>(rs.GetInt32Field("itemclassid")));
            if (cls == classesById.end()) continue;
            const std::string className = cls->second->GetInternalName();
            const std::string classMiddleTable = CUpgradeDatabase2024::GetMiddleTableName(className);
            // Items of classes not migrated yet stay out of followed; the 2024 links that favour
            // them are noted below and left unrecorded, so a later run can migrate them.
            if (!layer->ExistTable(target, classMiddleTable)) {
                Info("FavoritedItem midTable is not exist, the " + className + " class is not upgraded!");
                continue;
            }
            const CMiddleRow item(target, classMiddleTable, rs.GetInt32Field("itemobjectid"));
            const std::string internalName = item.Row().GetStringField("internal_name");
            // The new internal name from the middle row, not the 2024 class, decides whether the
            // object can be followed; an item rejected here skips CheckSingle.
            if (followable.count(internalName) == 0) {
                KEL_LOG_ERROR(kFunction, "Item object can not be followed! internal_name is " + internalName,
                              kNotFollowable);
                continue;
            }
            const auto object = RestoreObject(persistence, internalName, item.Row().GetInt64Field("object_id"));
            // Keyed by the item's 2024 obj_id, the value a favourite link holds in roleb_id; a
            // missing new object leaves the item out.
            if (object) followed.emplace(rs.GetInt32Field("obj_id"), object);
            // Checked after the row is used but before the transaction opens, so a repeated item
            // row fails the step with nothing stored.
            item.CheckSingle("Database data is not true! Have data more than one,sql is <");
        }
    }

    std::vector<std::shared_ptr<CEntity>> newLinks;
    std::vector<std::pair<FavoriteLinkRow, std::shared_ptr<CLink>>> records;
    for (const FavoriteLinkRow& row : pending) {
        // The person's middle row is looked up by the 2024 role A id; no row fails the step.
        const CMiddleRow personRow(target, kPersonMiddleTable, row.roleAId);
        const auto person = RestoreObject(persistence, kPersonClass, personRow.Row().GetInt64Field("object_id"));
        const auto object = followed.find(row.roleBId);
        if (!person) {
            // noted by RestoreObject
        } else if (object == followed.end()) {
            Info("There is not a key=" + std::to_string(row.roleBId) + " in followedObjs");
        } else {
            // Built the same way as KeyOf, so a pair recorded by an earlier run or earlier in this
            // loop is found instead of a second link being created.
            const FollowKey key{person->GetObjectId(), object->second->GetInternalName(), object->second->GetObjectId()};
            auto known = linkByEnds.find(key);
            if (known == linkByEnds.end()) {
                std::shared_ptr<CLink> link;
                // Example: 2024 links 11 and 12 lead from one person to two items that resolve to
                // the same object. Link 11 creates the CLink and adds it to newLinks, link 12
                // finds it by key, and both get a record pointing at it.
                if (!linkFactory.RawCreate(kFollowLink, person, object->second, false, link) || !link)
                    FailLogged(kFunction,
                               std::string("CLinkFactory::RawCreate failed. link:") + kFollowLink +
                                   " person:" + person->GetObjectIdString() + " object:" +
                                   object->second->GetInternalName() + " " + object->second->GetObjectIdString(),
                               KELCode::GeneralFailure);
                newLinks.push_back(link);
                known = linkByEnds.emplace(key, link).first;
            }
            // The pair keeps a shared pointer, so the object id the link gets when persisted is
            // the one RecordLink writes.
            records.emplace_back(row, known->second);
        }
        personRow.CheckSingle("Database data is not true! Have data more than one, sql is <");
    }
    // When the middle table does not exist yet the step goes on even with no record, so the table
    // is created empty.
    if (middleTableExists && records.empty()) return;

    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    if (!middleTableExists) layer->CreateLinkMiddleTable(target, middleTable);
    // Only newly created links are persisted; a link found in the middle table is only recorded
    // again for new 2024 rows that map to it.
    PersistEntityList(persistence, newLinks.begin(), newLinks.end());
    // The links have their object ids now.
    for (const auto& [row, link] : records) RecordLink(target, middleTable, row, *link);
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
