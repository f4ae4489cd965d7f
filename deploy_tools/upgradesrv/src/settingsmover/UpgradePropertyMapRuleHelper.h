#pragma once
// The second work of the configuration step: the property-map rules of the
// 2024 vault client's extraction settings ("<version>/client/client_config/
// Cfg/<language>/GlobalCfg/AppCfg/VornVault/Extract/Config", every file whose
// path holds "PropertyMapRule.json") become the configuration item
// "product_structure_management"/"create_structure_general_rule"/
// "property_map_rule":
//   {"PropNameJoinChar": "_", "PropValJoinChar": ";",
//    "Default": {"<group>": {"Part": [{"MetaName": "Code", "Map": "A|B", "DefaultValue": "1"}]}}}
//   -> {"content": {"<group>": {"part": {"properties": [
//        {"meta_name": "code", "map": "A", "default_value": "1"}, {... "map": "B" ...}]}},
//       "prop_name_connector": "_", "prop_val_connector": ";"}}
// Class, link and property names are renamed by the mapping files of the
// version folder; a default value goes through the item's "lookup_map" when
// its conversion is "lookup". A name known neither as a 2024 class nor as a
// link (or without a mapping file) is logged and left out; rule items without
// a mapped property are dropped. Each rule file writes the whole item, so the
// file listed last is what stays.
//
// Failures end the step: a folder that cannot be listed, members of the wrong
// JSON kind, the mapping readers' and the write's failures.
#include "SettingsMoverHelper.h"
#include "SupportUpgradeHandler.h"

#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaDictionary2024;

class CUpgradePropertyMapRuleHelper : public CSupportUpgradeHandler {
public:
    CUpgradePropertyMapRuleHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradePropertyMapRuleHelper(const CUpgradePropertyMapRuleHelper& other);
    ~CUpgradePropertyMapRuleHelper() override;

    void Upgrade();

private:
    // One group of "Default": new class or link name -> {"properties": [...]}.
    std::shared_ptr<CJsonObject> CreateNewDefaultItem(const std::shared_ptr<CMetaDictionary2024>& meta,
                                                      const std::shared_ptr<CJsonObject>& group);
    // The rule items of one class or link: {"properties": [...]}.
    std::shared_ptr<CJsonObject> CreateNewClassProMap(const std::string& name,
                                                      const std::vector<std::shared_ptr<CJsonObject>>& items,
                                                      const CSettingsMoverHelper::PropertyIndex& index);
};
