/*
 * Upgrade loads the 2024 client metadata once, lists the uploaded extraction settings and, for
 * each property-map rule file, reads its two join characters and its "Default" groups. Each group
 * goes through CreateNewDefaultItem, which asks the settings helper for the new name and the
 * property upgrade maps of every class or link in it, indexes those maps and hands them to
 * CreateNewClassProMap. That turns each rule item into "properties" entries, one per '|'-separated
 * map part, with the default value translated by NewDefaultValue. The assembled content is then
 * written as one configuration value per rule file.
 */
#include "UpgradePropertyMapRuleHelper.h"

#include "UploadedConfig.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

namespace {

// Operation names passed to the log and to the folder listing, so messages show which step
// reported them.
const char* const kUpgrade = "CUpgradePropertyMapRuleHelper::Upgrade";
const char* const kCreateNewDefaultItem = "CUpgradePropertyMapRuleHelper::CreateNewDefaultItem";

std::string Lower(std::string text)
{
    CStringHelper::ToLower(text);
    return text;
}

// The default value a rule item carries into the new model: translated
// through "lookup_map" for a "lookup" conversion (kept when no entry, or an
// empty one, matches; empty without a "lookup_map"), else as it is.
std::string NewDefaultValue(const CJsonObject& mapping, const std::string& defaultValue)
{
    // Any conversion other than "lookup" keeps the default value unchanged.
    if (CStringHelper::StringCompare(mapping.GetStringValue("conversion_method"), "lookup", false) != 0)
        return defaultValue;
    const auto [found, entries] = TryGetJsonObjectList(mapping, "lookup_map");
    // A "lookup" mapping with no "lookup_map" turns the default into an empty string rather than
    // keeping it.
    if (!found) return std::string();
    for (const auto& entry : entries) {
        // The first entry whose "from_value" matches decides; later entries with the same
        // "from_value" are never reached.
        if (CStringHelper::StringCompare(entry->GetStringValue("from_value"), defaultValue, false) != 0) continue;
        const std::string to = entry->GetStringValue("to_value");
        return to.empty() ? defaultValue : to;
    }
    return defaultValue;
}

}  // namespace

CUpgradePropertyMapRuleHelper::CUpgradePropertyMapRuleHelper(CHandlerContext& handlerContext,
                                                             CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradePropertyMapRuleHelper::CUpgradePropertyMapRuleHelper(const CUpgradePropertyMapRuleHelper& other) = default;

CUpgradePropertyMapRuleHelper::~CUpgradePropertyMapRuleHelper() = default;

void CUpgradePropertyMapRuleHelper::Upgrade()
{
    // The metadata is read before the folder is listed and shared by every rule file and group.
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const std::vector<std::string> files = UploadedConfigFiles(GetHandlerContext(), GetMigrationState(), "client_config",
                                                               "AppCfg/VornVault/Extract/Config", kUpgrade);
    CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
    for (const std::string& file : files) {
        // This is a substring test on the full path, so any listed file whose path contains
        // "PropertyMapRule.json" is taken.
        if (file.find("PropertyMapRule.json") == std::string::npos) continue;
        CJsonObject rules;
        rules.CreateFromFile(file);
        const std::string nameConnector = rules.GetStringValue("PropNameJoinChar");
        const std::string valueConnector = rules.GetStringValue("PropValJoinChar");
        const auto groups = GetJsonObject(rules, "Default");
        std::vector<std::string> names;
        // Each key of "Default" is a group; its value holds the class or link names with their
        // rule items.
        groups->GetAllKey(names);

        CJsonObject content;
        for (const std::string& group : names)
            SetJsonObject(content, group, *CreateNewDefaultItem(meta, GetJsonObject(*groups, group)));
        content.SetStringValue("prop_name_connector", nameConnector);
        content.SetStringValue("prop_val_connector", valueConnector);
        const auto value = std::make_shared<CJsonObject>();
        SetJsonObject(*value, "content", content);
        // The rule content sits under "content" in the written value, next to nothing else.
        helper.UpdateDbConfig("product_structure_management", "create_structure_general_rule", "property_map_rule",
                              value);
    }
}

std::shared_ptr<CJsonObject> CUpgradePropertyMapRuleHelper::CreateNewDefaultItem(
    const std::shared_ptr<CMetaDictionary2024>& meta, const std::shared_ptr<CJsonObject>& group)
{
    CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
    auto result = std::make_shared<CJsonObject>();
    std::vector<std::string> names;
    group->GetAllKey(names);
    for (const std::string& name : names) {
        std::string newName;
        CSettingsMoverHelper::PropertyList properties;
        // A name that is both a class and a link goes to both readers with the same outputs, the
        // link reader last.
        if (meta->ExistClass(name)) helper.GetClassAllPropertyUpgradeMap(name, newName, properties);
        if (meta->ExistLink(name)) helper.GetLinkAllPropertyUpgradeMap(name, newName, properties);
        if (newName.empty()) {
            // Stored under an empty name it would be a rule for no class.
            CLog::Print(__FILE__, __LINE__, kCreateNewDefaultItem, "errormsg", KELLogLevel::Error,
                        "not exist class or link:" + name);
            continue;
        }
        // The index is built from the gathered property maps and looked up by lower-cased
        // "MetaName" in CreateNewClassProMap.
        CSettingsMoverHelper::PropertyIndex index;
        helper.GetPropertyUpgradeMapInfoDict(properties, index);
        SetJsonObject(*result, newName, *CreateNewClassProMap(name, GetJsonObjectList(*group, name), index));
    }
    return result;
}

std::shared_ptr<CJsonObject> CUpgradePropertyMapRuleHelper::CreateNewClassProMap(
    const std::string&, const std::vector<std::shared_ptr<CJsonObject>>& items,
    const CSettingsMoverHelper::PropertyIndex& index)
{
    auto result = std::make_shared<CJsonObject>();
    // The list is set before the loop, so a class whose items are all dropped still gets an empty
    // "properties" array.
    SetJsonObjectList(*result, "properties", std::vector<std::shared_ptr<CJsonObject>>{});
    for (const auto& item : items) {
        const auto [hasMetaName, metaName] = item->GetPropertyStringValue("MetaName");
        const auto [hasMap, map] = item->GetPropertyStringValue("Map");
        const auto [hasDefault, defaultValue] = item->GetPropertyStringValue("DefaultValue");
        // Items lacking "MetaName", "Map" or "DefaultValue", or with an empty "Map", are skipped;
        // an empty default value is allowed.
        if (!hasMetaName || !hasMap || !hasDefault || map.empty()) continue;
        // Lower-casing means "Code" and "CODE" find the same index entry.
        const auto mapping = index.find(Lower(metaName));
        if (mapping == index.end()) continue;

        const std::string property = mapping->second->GetStringValue("to_property");
        const std::string newDefault = NewDefaultValue(*mapping->second, defaultValue);
        // "A|B" yields two entries that share "meta_name" and "default_value" and differ only in
        // "map".
        const std::vector<std::string> parts =
            map.find('|') == std::string::npos ? std::vector<std::string>{map} : CStringHelper::SplitWithChar(map, '|');
        for (const std::string& part : parts) {
            auto entry = AllocateObjectListValueUniquePtr(*result, "properties");
            entry->SetStringValue("meta_name", property);
            entry->SetStringValue("map", part);
            entry->SetStringValue("default_value", newDefault);
        }
    }
    return result;
}
