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
// Typical use, before the inserts of one class:
//   CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
//   mgr.LoadPropertiesByConfig(file, "", needUpgrade, middleTable, properties, ...);
//   if (needUpgrade) { ...middle table, copy, creator and modifier... }
//
// Failures are CKELException: a property the 2024 element or the new element
// lacks 0xA4C00055 (logged first), unknown 2024 elements as the 2024 model
// reports them, malformed files as the platform's JSON object reports them.
// Preparation writes nothing to any database.
#include <cstdint>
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
    // A boolean member of a mapping file; `absent` when it is missing or null.
    static bool ReadFlag(const CJsonObject& config, const std::string& key, bool absent);
    // "zero_roleaid_class_mapping" of a link file: lower-cased "from_class" ->
    // "to_class", the first entry of a key counting; missing, null or not an
    // array gives no entry.
    static std::map<std::string, std::string> ReadZeroRoleAClassMapping(const CJsonObject& config);
    // Whether the element was migrated before: its middle table exists and
    // holds rows. When it does and its count differs from the 2024 count, an
    // "infomsg" record "tableDataCount != middleDataCount. " + label + ... is
    // written under `function`.
    static bool IsMigrated(CUpgradeDatabase2024& layer, const std::shared_ptr<CDBConnection>& connection,
                           const std::string& middleTable, int64_t sourceCount, const std::string& label,
                           const char* function);
    // The table of the new class "person", and whether the creator and
    // modifier ids of the new element's rows are filled after a copy: the new
    // element has "manageable_behavior" and the 2024 element "BaseBehavior".
    static void GetCreatorFill(CMetaDictionary& newMeta, const std::string& toName, const CMetaClass2024& fromElement,
                               std::string& personTable, bool& updateCreator);
    // The mapping file of an element named in the 2024 model: the name in
    // lower case + ".json"; empty when the name cannot be a file name.
    static std::string MappingFileName(const std::string& name);

private:
    // Counts the 2024 rows that whereSql selects through the new connection;
    // false when there are none or the middle table holds rows already. Sets
    // the database name and user, and the middle table once rows are found.
    bool HasRowsToMigrate(const std::string& fromName, const std::string& fromTable, const std::string& whereSql,
                          const std::string& label, const char* function, std::string& middleTable,
                          std::string& dbName, std::string& dbUser);
    // Appends the file's items whose lower-cased "to_property" is not in the list.
    static void MergeProperties(const std::string& file, PropertyList& properties);
};
