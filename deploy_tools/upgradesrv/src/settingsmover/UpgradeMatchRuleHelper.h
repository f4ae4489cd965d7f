#pragma once
// The last work of the configuration step: the object-persistence match rules
// of the 2024 server configuration ("<version>/client/server_config/Cfg/
// <language>/GlobalCfg/PlatformCfg/ComponentCfg/ObjectPersistence", every
// file whose path holds "MatchRule.json") become one configuration item per
// class rule, "persistence"/"match_rule"/<new class name>:
//   {"Part": {"NormalMatch": {"Fields": ["Code", "Name"]}}}
//   -> {"content": {"empty_key_match_flag": true, "global_flag": true,
//        "global_match": {"condition_match_flag": true, "fields": ["code", "name"]}, "range_match": null}}
// A class rule with "Links" writes its link rules (under their new link
// names, "global_flag" false) and ignores its "NormalMatch". Fields and the
// property a rule is split by are renamed through the class's mapping items
// (names without an item are dropped); the split values, 2024 lookup
// descriptions, become the new values of the item's "lookup_map". The class
// "PBOMPart", names that are no 2024 class or link, and classes or links
// without a mapping file are passed over.
//
// Failures end the step: a folder that cannot be listed, a split property the
// 2024 class lacks (0xA4C00055, logged), members of the wrong JSON kind, the
// mapping readers' and the write's failures; items written before stay.
#include "SettingsMoverHelper.h"
#include "SupportUpgradeHandler.h"

#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaClass2024;
class CMetaDictionary2024;

class CUpgradeMatchRuleHelper : public CSupportUpgradeHandler {
public:
    CUpgradeMatchRuleHelper(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeMatchRuleHelper(const CUpgradeMatchRuleHelper& other);
    ~CUpgradeMatchRuleHelper() override;

    void Upgrade();

private:
    // The new condition match of a rule's "ConditionMatch"; null when the rule
    // has none or its property has no mapping item.
    std::shared_ptr<CJsonObject> GetNewConditionMatchObj(const std::shared_ptr<CJsonObject>& rule,
                                                         const CSettingsMoverHelper::PropertyIndex& index,
                                                         const std::shared_ptr<CMetaDictionary2024>& meta,
                                                         const std::shared_ptr<CMetaClass2024>& metaClass);
    // Appends the "to_property" of each field's mapping item to `converted`;
    // the fields are lower-cased in place.
    void ConvertFields(const CSettingsMoverHelper::PropertyIndex& index, std::vector<std::string>& fields,
                       std::vector<std::string>& converted);
    // The new form of one class rule, the member "content" of the item.
    std::shared_ptr<CJsonObject> ConvertClassRule(const CJsonObject& rule, const std::string& toClass,
                                                  const CSettingsMoverHelper::PropertyIndex& index,
                                                  const std::shared_ptr<CMetaDictionary2024>& meta,
                                                  const std::shared_ptr<CMetaClass2024>& metaClass);
    // A rule's "Fields", converted.
    std::vector<std::string> NewFields(const CJsonObject& rule, const CSettingsMoverHelper::PropertyIndex& index);
};
