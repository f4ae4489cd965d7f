#pragma once
// The data migrator of one 2024 class, file class or link, driven by its
// mapping file in the version folder:
//   {"from_class": "Part", "to_class": "part", "keep_id": true,
//    "properties": [{"from_property": "Code", "to_property": "code",
//                    "conversion_method": "none"}, ...]}
// (links: "from_link"/"to_link", "role_reverse", "zero_roleaid_class_mapping").
//
// The property list of an element is its own file's items, then the items of
// its parent class's file and of its behaviours' files ("behavior/<name>.json")
// whose "to_property" (letter case ignored) is not in the list yet. Each item
// is then checked against the 2024 model and the new model and completed with
// "from_field", "from_property_type", "lookup_class_id", "to_field",
// "to_property_type" and "default_value", written into the item itself.
//
// Typical use:
//   CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.UpgradeClass(version + "/data/class/part.json");
// or, for a manager with inserts of its own:
//   mgr.LoadPropertiesByConfig(file, "", needUpgrade, middleTable, properties, ...);
//   if (needUpgrade) { ...middle table, copy, creator and modifier... }
//
// A migration fills the element's middle table "U_" + 2024 name (2024 id ->
// new id) and copies the rows through it, in one transaction of the handler
// context. An element whose middle table holds rows is left as it is, so a
// step can be run again after a failure.
//
// Failures are CKELException: a property the 2024 element or the new element
// lacks 0xA4C00055 (logged first), unknown 2024 elements as the 2024 model
// reports them, malformed files as the platform's JSON object reports them,
// refused statements as the database reports them. Nothing of an element that
// fails is kept; preparation writes nothing to any database.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "SupportUpgradeHandler.h"

class CDBConnection;
class CJsonObject;
class CMetaClass2024;
class CMetaDictionary;
class CMetaDictionary2024;
class CMetaLink2024;
class CMetaProperty;
class CUpgradeDatabase2024;

namespace CoreMoverCode {
// A property that the 2024 element or the new element does not have.
constexpr int32_t PropertyNotExist = static_cast<int32_t>(0xA4C00055);
}  // namespace CoreMoverCode

class CUpgradeDataMgr2024 : public CSupportUpgradeHandler {
public:
    // One completed property item per entry, in list order; the items are
    // views into the documents read from the mapping files.
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;
    using Meta2024Ptr = std::shared_ptr<CMetaDictionary2024>;
    // Lower-case internal name of each new property -> the property.
    using FieldDict = std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>;

    CUpgradeDataMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeDataMgr2024(const CUpgradeDataMgr2024& other);
    ~CUpgradeDataMgr2024() override;

    // Migrates the 2024 class of a class mapping file: nothing when its table
    // has no row or its middle table holds rows already (an "infomsg" record
    // when the two counts differ).
    void UpgradeClass(const std::string& configFile);
    // The same for a file class: only files that a vault holds are recorded,
    // each with its vault location from U_VAULT_PATH. The middle table is
    // created before the transaction and stays when the copy fails.
    void UpgradeFile(const std::string& configFile);
    // The same for a link of a link mapping file: links whose two ends are
    // recorded in the middle tables of the role classes (each role's class and
    // its sub-classes), and links without a role-A object of the classes of
    // "zero_roleaid_class_mapping".
    void UpgradeLink(const std::string& configFile);

    // Checks and completes every item against the 2024 element and the new
    // element's fields. An item whose target the new element lacks while the
    // 2024 element's parent class has its source is dropped with an error record.
    void ConvertProperties(const Meta2024Ptr& meta, const std::shared_ptr<CMetaClass2024>& fromElement,
                           const FieldDict& fields, const std::string& toName, PropertyList& properties);
    // Appends the items of the parent class's file that are not in the list yet.
    void GetParentClassProperties(const Meta2024Ptr& meta, const std::string& fromClass, PropertyList& properties);
    // Appends the items of the behaviour's file that are not in the list yet.
    void GetBehaviorProperties(const Meta2024Ptr& meta, const std::string& behavior, PropertyList& properties);
    void GetClassBehaviorsProperties(const Meta2024Ptr& meta, const std::string& fromClass, const std::string& toClass,
                                     PropertyList& properties);
    void GetLinkBehaviorsProperties(const Meta2024Ptr& meta, const std::string& fromLink, const std::string& toLink,
                                    PropertyList& properties);
    // Whether the behaviour's items apply to the new element: its file exists
    // and, for the four behaviours bound to a concept, the new element has it.
    bool SupportBehaviorProperty(const std::string& fromName, const std::string& toName, const std::string& behavior);
    // The mapping file of an element named in the 2024 model: the name in
    // lower case + ".json"; empty when the name cannot be a file name.
    static std::string MappingFileName(const std::string& name);
    // A boolean member of a mapping file; `absent` when it is missing or null.
    static bool ReadFlag(const CJsonObject& config, const std::string& key, bool absent);

    // Everything a class copy needs before it writes. Ends early, with
    // needUpgrade false, when the 2024 table has no row matching whereSql or
    // the middle table already holds rows.
    void LoadPropertiesByConfig(const std::string& configFile, const std::string& whereSql, bool& needUpgrade,
                                std::string& middleTable, PropertyList& properties, bool& updateCreator, bool& keepId,
                                bool& ignoreSameId, std::string& dbName, std::string& dbUser,
                                std::string& personTable, std::string& fromClass, std::string& fromTable,
                                std::string& toClass, std::string& toTable);
    // The same for a link, with the role classes (each role's 2024 class, then
    // its direct sub-classes) in place of "ignore_same_id".
    void LoadPropertiesByLinkConfig(const std::string& configFile, const std::string& whereSql, bool& needUpgrade,
                                    std::string& middleTable, PropertyList& properties, bool& updateCreator,
                                    bool& keepId, bool& roleReverse, std::vector<std::string>& roleAClasses,
                                    std::vector<std::string>& roleBClasses, std::string& dbName, std::string& dbUser,
                                    std::string& personTable, std::string& fromLink, std::string& fromTable,
                                    std::string& toLink, std::string& toTable);

protected:
    // What the copy of one element needs, gathered before anything is written.
    struct ElementPlan {
        std::string fromName, fromTable;  // the 2024 element as the file names it, its table
        std::string toName, toTable;      // the new element as the file names it, its table
        std::string middleTable;          // "U_" + fromName
        std::string dbName, dbUser;       // reach the 2024 tables from the new database
        std::string personTable;
        PropertyList properties;
        bool updateCreator = false;
        bool keepId = true;
    };
    struct ClassPlan : ElementPlan {
        bool ignoreSameId = false;
    };
    struct LinkPlan : ElementPlan {
        bool roleReverse = false;
        std::vector<std::string> roleAClasses, roleBClasses;
    };

    // The part of a class plan that follows the decision to migrate, on the
    // plan OpenClassMapping began: "to_class", the completed property list,
    // the new table, the creator fill and the id flags.
    void PlanClass(const CJsonObject& config, const Meta2024Ptr& meta, const std::shared_ptr<CMetaClass2024>& fromClass,
                   ClassPlan& plan);
    // The same for a link, with its role lists.
    void PlanLink(const CJsonObject& config, const Meta2024Ptr& meta, const std::shared_ptr<CMetaLink2024>& fromLink,
                  LinkPlan& plan);
    // What PlanClass and PlanLink both fill, into a loader's outputs; the
    // property list is moved out of the plan.
    static void TakePlan(ElementPlan& plan, PropertyList& properties, bool& updateCreator, bool& keepId,
                         std::string& personTable, std::string& toName, std::string& toTable);
    // Reads a class (or link) mapping file into `config` and takes the 2024
    // model and the element the file names ("from_class", "from_link"); sets
    // the plan's 2024 name and table. An unknown element fails as the 2024
    // model reports it.
    std::shared_ptr<CMetaClass2024> OpenClassMapping(const std::string& configFile, CJsonObject& config,
                                                     Meta2024Ptr& meta, ElementPlan& plan);
    std::shared_ptr<CMetaLink2024> OpenLinkMapping(const std::string& configFile, CJsonObject& config,
                                                   Meta2024Ptr& meta, ElementPlan& plan);
    // Whether a migration has work to do: false when the 2024 table (counted
    // on the 2024 connection) has no row or the element was migrated before.
    // Sets the middle table ("U_" + the 2024 name unless the plan names one),
    // the database name and user, and whether the middle table exists.
    bool NeedsMigration(CUpgradeDatabase2024& layer, ElementPlan& plan, const std::string& label, const char* function,
                        bool& middleTableExists);

    // How a link migration names and makes its middle table.
    struct LinkRun {
        const char* function;             // the operation named in the records
        std::string middleTable;          // empty: "U_" + the 2024 link name
        bool createBeforeTransaction;     // a missing middle table is made before, and outside, the transaction
        bool roleBClassLast;              // the role-B class after its sub-classes, not before them
    };
    // The link migration of a link mapping file (UpgradeLink) in the form
    // the run asks for.
    void MigrateLink(const std::string& configFile, const LinkRun& run);

    // Runs `write` in one transaction of the handler context, begun and then
    // committed; an exception leaves it uncommitted, and the guard's end
    // undoes it. A refused begin or commit is logged under `function` and
    // thrown.
    void InTransaction(const char* function, const std::function<void()>& write);

    // "zero_roleaid_class_mapping" of a link file: lower-cased "from_class" ->
    // "to_class", the first entry of a key counting; missing, null or not an
    // array gives no entry.
    static std::map<std::string, std::string> ReadZeroRoleAClassMapping(const CJsonObject& config);
    // Whether the element was migrated before: its middle table exists and
    // holds rows. When it does and its count differs from the 2024 count, an
    // "infomsg" record "tableDataCount != middleDataCount. " + label + " " +
    // sourceCountName + "=" + ... + " " + middleCountName + "=" + ... is
    // written under `function`. `exists` tells whether the middle table exists.
    static bool IsMigrated(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                           const std::string& middleTable, int64_t sourceCount, const std::string& label,
                           const char* function, bool& exists, const char* sourceCountName = "tableDataCount",
                           const char* middleCountName = "middleDataCount");
    // The classes of the list whose middle table exists on the connection (a
    // role class without one has no rows, or its step has not run yet).
    static std::vector<std::string> ClassesWithMiddleTable(CUpgradeDatabase2024& layer,
                                                           const std::shared_ptr<CDBConnection>& connection,
                                                           const std::vector<std::string>& classes);
    // The table of the new class "person", and whether the creator and
    // modifier ids of the new element's rows are filled after a copy: the new
    // element has "manageable_behavior" and the 2024 element "BaseBehavior".
    static void GetCreatorFill(CMetaDictionary& newMeta, const std::string& toName, const CMetaClass2024& fromElement,
                               std::string& personTable, bool& updateCreator);

private:
    // UpgradeClass, or UpgradeFile with fileClass.
    void MigrateClass(const std::string& configFile, bool fileClass);
    // Counts the 2024 rows that whereSql selects through the new connection;
    // false when there are none or the middle table holds rows already. Sets
    // the database name and user, and the middle table once rows are found.
    bool HasRowsToMigrate(const std::string& fromName, const std::string& fromTable, const std::string& whereSql,
                          const std::string& label, const char* function, std::string& middleTable,
                          std::string& dbName, std::string& dbUser);
    // Appends the file's items whose lower-cased "to_property" is not in the list.
    static void MergeProperties(const std::string& file, PropertyList& properties);
};
