// Code requests and change requests: their rows and links by set-based SQL,
// then the code values of their items, rewritten under the new property names.
#include "UpgradeCodeDataStrategy2024.h"

#include "EmptyTable.h"
#include "CodeDataHelpers.h"
#include "NewMetaDictionary.h"
#include "UpgradeCodeDatabase2024.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaProperty2024.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/persistence.h"
#include "kel/query.h"
#include "kel/string.h"

#include <initializer_list>
#include <set>

namespace {

using EntityList = std::vector<std::shared_ptr<CEntity>>;

// The request mapping files, in the order they are moved.
const char* const kRequestFiles[] = {"code_change_request.json", "code_change_request_item.json", "code_request.json",
                                     "code_request_item.json"};

// The stored items that a middle table maps, read back in one query.
EntityList ReadItems(CHandlerContext& context, const CUpgradeCodeDataStrategy2024::ConnectionPtr& target,
                     const char* middleTable, const char* className)
{
    // Builds one query strategy per row of the middle table, each matching a single object_id, and
    // runs them together through one BatchQuery. An empty middle table hands BatchQuery an empty
    // strategies vector.
    std::vector<std::shared_ptr<CSimpleQueryStrategy>> strategies;
    CDatabaseWrapper db(target);
    db.InitializeSQL(std::string("select object_id from ") + middleTable);
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        auto strategy = std::make_shared<CSimpleQueryStrategy>();
        strategy->SetQueryClass(className);
        const auto clause = strategy->AllocateClauseSharedPtr();
        clause->SetProperty("object_id");
        clause->SetOperator("=");
        // The object_id read from the middle table becomes the clause condition as text, for
        // example 1234 becomes "1234". The target and logical operator match the clause
        // QueryByProperty builds in the rules code.
        clause->SetCondition(std::to_string(rs.GetInt64Field("object_id")));
        clause->SetTarget(2);
        clause->SetLogicalOperator("AND");
        strategies.push_back(strategy);
    }
    EntityList items;
    CSimpleQuery(context).BatchQuery(strategies, items);
    return items;
}

// The object member rebuilt under the new names: members whose name the map
// does not hold are dropped.
void RenameCodeValues(CEntity& item, const std::string& member,
                      const CUpgradeCodeDataStrategy2024::PropertyNameMap& names)
{
    // All keys are gathered first and a fresh object is filled, so the old object is only read.
    // Each kept value is read by its old key and stored under the mapped name. For example, with
    // names {"a":"b"}, the member {"a":"1","x":"2"} becomes {"b":"1"}.
    const std::shared_ptr<CJsonObject> old = GetJsonObject(item, member);
    std::vector<std::string> keys;
    old->GetAllKey(keys);
    CJsonObject renamed;
    for (const std::string& key : keys) {
        const auto name = names.find(key);
        if (name != names.end()) renamed.SetStringValue(name->second, old->GetStringValue(key));
    }
    // The rebuilt object replaces the member as a whole, so keys missing from the map do not
    // survive.
    SetJsonObject(item, member, renamed);
}

// The stored items of a class, their code values under the new names and an
// empty modifier made a blank.
EntityList ReadRenamed(CHandlerContext& context, const CUpgradeCodeDataStrategy2024::ConnectionPtr& target,
                       const char* middleTable, const char* className, std::initializer_list<const char*> codeMembers,
                       const CUpgradeCodeDataStrategy2024::PropertyNameMap& names)
{
    EntityList items = ReadItems(context, target, middleTable, className);
    for (const auto& item : items) {
        // Every item read is tagged with the class name passed in, ahead of the update batch in
        // UpgradeCodeField that stores it.
        item->SetInternalName(className);
        for (const char* member : codeMembers) RenameCodeValues(*item, member, names);
        // An empty lastmodifier is replaced by a single space; a non-empty one is left as read.
        if (item->GetStringValue("lastmodifier").empty()) item->SetStringValue("lastmodifier", " ");
    }
    return items;
}

}  // namespace

void CUpgradeCodeDataStrategy2024::UpgradeCodeRequest(CHandlerContext& handlerContext, const ConnectionPtr& target,
                                                      const ConnectionPtr& legacy, const DatabasePtr& database,
                                                      const std::string& dbName, const std::string& dbUser,
                                                      const std::shared_ptr<CMetaDictionary2024>& dictionary,
                                                      const std::string& mappingFolder, const PropertyNameMap& names,
                                                      const std::shared_ptr<CEntity>& classZeroCodeRule)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpgradeCodeRequest";
    // meta is the new-model dictionary that gives the target table's fields. The dictionary
    // parameter is the one whose classes give the legacy source properties.
    const std::shared_ptr<CMetaDictionary> meta = CNewMetaDictionary::Get();
    // The lower-cased middle tables this run filled: only their links and
    // items are written, those of an earlier run are there already.
    std::set<std::string> moved;
    // Files are handled in kRequestFiles order. from_class names the legacy table t_<from_class>
    // and the middle table u_<from_class>; to_class names the target t_<to_class>.
    for (const char* file : kRequestFiles) {
        CJsonObject mapping;
        mapping.CreateFromFile(mappingFolder + file);
        const std::string fromClass = mapping.GetStringValue("from_class");
        const std::shared_ptr<CMetaClass2024> legacyClass = dictionary->GetClass(fromClass);
        const std::string toClass = mapping.GetStringValue("to_class");
        const std::string fromTable = "t_" + fromClass;
        // A legacy table with no rows is logged and skipped, so its middle table is neither
        // checked nor added to moved.
        const int64_t legacyCount = database->QueryCount(legacy, fromTable);
        if (legacyCount == 0) {
            LogEmptyTable(kFunction, fromTable, "toClass:" + toClass);
            continue;
        }

        const FieldDict fields = meta->GetTableFieldDict(meta->QueryTableDescriptor(toClass));
        const PropertyList items = TryGetJsonObjectList(mapping, "properties").second;
        for (const auto& item : items) {
            std::shared_ptr<CMetaProperty2024> source;
            // Only properties found on the legacy class get from_field and from_property_type.
            // Every item, found or not, then gets its target column details from fields through
            // CompleteNewColumn.
            if (legacyClass->GetProperty(item->GetStringValue("from_property"), source)) {
                item->SetStringValue("from_field", source->GetField());
                item->SetStringValue("from_property_type", source->GetType());
            }
            codedata::CompleteNewColumn(*item, fields);
        }

        const std::string middleTable = "u_" + fromClass;
        // CheckMiddleTable compares against the legacy row count. Filled skips the table, Missing
        // creates it first, and any other state goes straight on to the insert.
        const auto state = codedata::CheckMiddleTable(*database, target, middleTable, legacyCount, fromClass, kFunction);
        // Moved before, with its links and code fields. The other request
        // tables still count: one whose 2024 table was empty then is moved
        // once it has rows.
        if (state == codedata::MiddleTable::Filled) continue;
        if (state == codedata::MiddleTable::Missing)
            database->CreateObjectMiddleTable(target, dbName, dbUser, fromTable, toClass, middleTable);
        // Rows are copied from the legacy table into t_<to_class>, with the middle table recording
        // the mapping. Creator and modifier are then updated against t_person.
        database->InsertObjectData(target, dbName, dbUser, fromTable, "t_" + toClass, middleTable, items);
        database->UpdateCreatorAndModifier(target, "t_" + toClass, "t_person");
        // Stored lower-cased so that the mixed-case names given to copyLinks below, such as
        // U_MDMRequest, still match a table moved in this run.
        moved.insert(codedata::Lower(middleTable));
    }

    // A link needs both ends; it is copied by the run that fills the later one.
    const auto copyLinks = [&](const char* roleAClass, const char* roleAMiddle, const char* roleBClass,
                               const char* roleBMiddle, const char* link) {
        // A link is skipped only when neither of its ends was moved in this run. If either end was
        // moved, both middle tables must exist; the first missing one is logged and ends the
        // lambda without inserting.
        if (moved.count(codedata::Lower(roleAMiddle)) == 0 && moved.count(codedata::Lower(roleBMiddle)) == 0) return;
        for (const char* middle : {roleAMiddle, roleBMiddle}) {
            if (database->ExistTable(target, middle)) continue;
            CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                        std::string("midTable ") + middle + " is not exist, skipped. link:" + link);
            return;
        }
        database->InsertRequestLink(target, dbName, dbUser, roleAClass, roleAMiddle, roleBClass, roleBMiddle, link);
    };
    copyLinks("code_request", "U_MDMRequest", "code_request_item", "U_MDMRequestItem", "code_request_to_item");
    copyLinks("code_change_request", "U_MDMChangeRequest", "code_change_request_item", "U_MDMChangeRequestItem",
              "code_change_request_to_item");
    // Code fields are rewritten only for the item tables this run filled, tested by their
    // lower-cased middle-table names.
    UpgradeCodeField(handlerContext, target, names, classZeroCodeRule, moved.count("u_mdmrequestitem") != 0,
                     moved.count("u_mdmchangerequestitem") != 0);
}

void CUpgradeCodeDataStrategy2024::UpgradeCodeField(CHandlerContext& handlerContext, const ConnectionPtr& target,
                                                    const PropertyNameMap& names,
                                                    const std::shared_ptr<CEntity>& classZeroCodeRule,
                                                    bool requestItems, bool changeRequestItems)
{
    // Change-request items have both code_content and code_change_detail renamed; request items
    // have only code_content renamed.
    const EntityList changeItems =
        changeRequestItems ? ReadRenamed(handlerContext, target, "u_mdmchangerequestitem", "code_change_request_item",
                                         {"code_content", "code_change_detail"}, names)
                           : EntityList();
    const EntityList items = requestItems ? ReadRenamed(handlerContext, target, "u_mdmrequestitem",
                                                        "code_request_item", {"code_content"}, names)
                                          : EntityList();
    // Every request item gets the same rule object as its code_rule_content: the object passed in,
    // which UpgradeCodeRule fills when a class-0 rule is created.
    for (const auto& item : items) SetJsonObject(*item, "code_rule_content", *classZeroCodeRule);

    // Request items are added first, then change-request items, all as updates. They are stored by
    // the single Execute call; with both lists empty nothing is added.
    CBatchPersistenceHelper batch(handlerContext);
    batch.Init(true);
    for (const EntityList* list : {&items, &changeItems})
        for (const auto& item : *list) batch.AddObject(PERSIST_UPDATE_OBJECT, item);
    batch.Execute();
}
