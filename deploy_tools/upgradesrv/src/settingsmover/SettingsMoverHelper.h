#pragma once
// The configuration library's shared worker: it finds the mapping file of a
// 2024 class or link in the direct subfolders of the version folder, gathers
// its property items (with those of the parent class and the behaviours),
// builds the indexes the rule conversions look names up in, and writes one
// configuration item through the configuration service.
//
//   CSettingsMoverHelper helper(handlerContext, migrationState);
//   std::string toClass;
//   CSettingsMoverHelper::PropertyList items;
//   helper.GetClassAllPropertyUpgradeMap("Part", toClass, items);   // "<sub>/part.json"
//   CSettingsMoverHelper::PropertyIndex index;
//   helper.GetPropertyUpgradeMapInfoDict(items, index);             // "code" -> its item
//   helper.UpdateDbConfig("persistence", "match_rule", toClass, value);
//
// A class or link without a mapping file is logged ("<name> config not
// found.") and leaves the outputs as they were. Everything else that fails
// throws CKELException: a folder that cannot be listed and a refused write
// with their status codes (after an "errormsg" record), malformed mapping
// files and unknown 2024 elements as the JSON accessors and the 2024 model
// report them.
#include "UpgradeDataMgr2024.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class CJsonObject;
class CMetaLookup2024;

class CSettingsMoverHelper : private CUpgradeDataMgr2024 {
public:
    // Items of a mapping file's "properties", viewing the document they were read from.
    using PropertyList = CUpgradeDataMgr2024::PropertyList;
    // Lower-cased "from_property" -> its item.
    using PropertyIndex = std::map<std::string, std::shared_ptr<CJsonObject>>;
    // A 2024 lookup item's description -> its index.
    using LookupDescriptionIndex = std::map<std::string, int32_t>;

    CSettingsMoverHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CSettingsMoverHelper(const CSettingsMoverHelper& other);
    ~CSettingsMoverHelper() override;

    // "<sub>/class/<name>.json" ("<sub>/part.json" for the class "part") of the
    // first subfolder, in listing order, that holds one: its "to_class" and
    // items, then the parent class's and the behaviours' items.
    void GetClassAllPropertyUpgradeMap(const std::string& className, std::string& toClass, PropertyList& properties);
    // "<sub>/link/<name>.json": its "to_link" and items, then the behaviours' items.
    void GetLinkAllPropertyUpgradeMap(const std::string& linkName, std::string& toLink, PropertyList& properties);
    // Adds description -> index for each item of the lookup; of items sharing a
    // description the smallest index counts, and keys already present stay.
    void GetLookupDescToIndexDict(const std::shared_ptr<CMetaLookup2024>& lookup, LookupDescriptionIndex& index);
    // Adds lower-cased "from_property" -> item; the first item of a name
    // counts, an empty name none, and keys already present stay.
    void GetPropertyUpgradeMapInfoDict(const PropertyList& properties, PropertyIndex& index);
    // Writes the value as the configuration item (service, directory, name).
    void UpdateDbConfig(const std::string& service, const std::string& directory, const std::string& name,
                        const std::shared_ptr<CJsonObject>& value);

private:
    // The mapping file "<sub>/<folder><name>.json" of the first subfolder that
    // holds it; empty when none does (or the name cannot be a file name).
    std::string FindMappingFile(const std::string& name, const std::string& folder, const char* function);
    // Reads the file's target name (member `targetKey`) and its items.
    static void ReadMapping(const std::string& file, const char* targetKey, std::string& target,
                            PropertyList& properties);
};
