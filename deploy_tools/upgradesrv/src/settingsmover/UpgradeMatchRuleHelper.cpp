/*
 * Turns the 2024 object-persistence match rules into "persistence"/"match_rule" configuration
 * items, one per class rule. Upgrade loads the client metadata once and walks every listed file
 * whose path contains "MatchRule.json". For each top-level class key that is a 2024 class other
 * than "PBOMPart" and has a mapping file, it builds the property index and passes the rule to
 * ConvertClassRule. ConvertClassRule takes either the link branch or the normal branch. Both
 * branches rename fields through NewFields and ConvertFields, and GetNewConditionMatchObj rewrites
 * a split condition using lookup descriptions when the mapping's method is "lookup".
 */
#include "UpgradeMatchRuleHelper.h"

#include "LoggedFailure.h"
#include "UpgradeDataMgr2024.h"
#include "UploadedConfig.h"

#include "MetaClass2024.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MetaProperty2024.h"
#include "MigrationState.h"

#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

namespace {

const char* const kUpgrade = "CUpgradeMatchRuleHelper::Upgrade";
const char* const kGetNewConditionMatchObj = "CUpgradeMatchRuleHelper::GetNewConditionMatchObj";

// Name equality as CStringHelper::StringCompare judges it with its flag false; used for class
// names, "part" and the conversion method.
bool SameName(const std::string& a, const char* b) { return CStringHelper::StringCompare(a, b, false) == 0; }

}  // namespace

CUpgradeMatchRuleHelper::CUpgradeMatchRuleHelper(CHandlerContext& handlerContext, CMigrationState& migrationState)
    : CSupportUpgradeHandler(handlerContext, migrationState)
{
}

CUpgradeMatchRuleHelper::CUpgradeMatchRuleHelper(const CUpgradeMatchRuleHelper& other) = default;

CUpgradeMatchRuleHelper::~CUpgradeMatchRuleHelper() = default;

void CUpgradeMatchRuleHelper::Upgrade()
{
    // Loaded once per run and shared by every file and class below; ExistClass and ExistLink
    // consult it.
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(GetMigrationState());
    const std::vector<std::string> files = UploadedConfigFiles(GetHandlerContext(), GetMigrationState(), "server_config",
                                                               "PlatformCfg/ComponentCfg/ObjectPersistence", kUpgrade);
    for (const std::string& file : files) {
        // A substring test on the whole path, so any listed path containing the text qualifies,
        // not only a file of exactly that name.
        if (file.find("MatchRule.json") == std::string::npos) continue;
        CJsonObject rules;
        rules.CreateFromFile(file);
        std::vector<std::string> classes;
        // Each top-level key of the document is a class name whose value is that class's rule.
        rules.GetAllKey(classes);
        for (const std::string& className : classes) {
            std::shared_ptr<CMetaClass2024> metaClass;
            // ExistClass also fills metaClass, which GetNewConditionMatchObj needs to resolve a
            // lookup split property.
            if (!meta->ExistClass(className, metaClass) || SameName(className, "PBOMPart")) continue;
            CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
            std::string toClass;
            CSettingsMoverHelper::PropertyList properties;
            helper.GetClassAllPropertyUpgradeMap(className, toClass, properties);
            // An empty target name means the helper found no mapping file and logged it, so no
            // item is written for this class.
            if (toClass.empty()) continue;
            CSettingsMoverHelper::PropertyIndex index;
            helper.GetPropertyUpgradeMapInfoDict(properties, index);

            const auto rule = GetJsonObject(rules, className);
            const auto body = std::make_shared<CJsonObject>();
            // The converted rule is stored as "content", giving a body of the form {"content":
            // {...}}.
            SetJsonObject(*body, "content", *ConvertClassRule(*rule, toClass, index, meta, metaClass));
            // The item is named after the new class, so two source classes mapping to one target
            // write to the same item name.
            helper.UpdateDbConfig("persistence", "match_rule", toClass, body);
        }
    }
}

std::shared_ptr<CJsonObject> CUpgradeMatchRuleHelper::ConvertClassRule(
    const CJsonObject& rule, const std::string& toClass, const CSettingsMoverHelper::PropertyIndex& index,
    const std::shared_ptr<CMetaDictionary2024>& meta, const std::shared_ptr<CMetaClass2024>& metaClass)
{
    auto value = std::make_shared<CJsonObject>();
    // Set in both branches; a rule with neither "Links" nor "NormalMatch" yields only this member.
    value->SetBoolValue("empty_key_match_flag", true);
    // "Links" takes precedence: when it is present, "NormalMatch" is never read.
    if (const auto links = TryGetJsonObject(rule, "Links")) {
        CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
        CJsonObject range;
        std::vector<std::string> names;
        links->GetAllKey(names);
        for (const std::string& linkName : names) {
            // Link names unknown to the 2024 metadata are skipped without a log record.
            if (!meta->ExistLink(linkName)) continue;
            std::string toLink;
            CSettingsMoverHelper::PropertyList linkProperties;
            helper.GetLinkAllPropertyUpgradeMap(linkName, toLink, linkProperties);
            // A link without a mapping file gets no entry in "range_match".
            if (toLink.empty()) continue;
            // The link's own items are not used: its rule names properties of the class.
            const auto linkRule = GetJsonObject(*links, linkName);
            CJsonObject newRule;
            newRule.SetStringArrayValue("fields", NewFields(*linkRule, index));
            // When this returns null, "condition_match" is omitted and the link rule keeps only
            // "fields".
            if (const auto match = GetNewConditionMatchObj(linkRule, index, meta, metaClass))
                SetJsonObject(newRule, "condition_match", *match);
            // Keyed by the new link name, so range_match maps each mapped link to its converted
            // rule.
            SetJsonObject(range, toLink, newRule);
        }
        value->SetBoolValue("global_flag", false);
        value->SetNullValue("global_match");
        SetJsonObject(*value, "range_match", range);
    } else if (const auto normal = TryGetJsonObject(rule, "NormalMatch")) {
        const std::vector<std::string> fields = NewFields(*normal, index);
        value->SetBoolValue("global_flag", true);
        CJsonObject global;
        // Only a target class that SameName matches to "part" gets a condition match and the flag;
        // for any other class, global_match holds just "fields".
        if (SameName(toClass, "part")) {
            if (const auto match = GetNewConditionMatchObj(normal, index, meta, metaClass))
                SetJsonObject(global, "condition_match", *match);
            // True even when GetNewConditionMatchObj returned null and no "condition_match" was
            // set.
            global.SetBoolValue("condition_match_flag", true);
        }
        global.SetStringArrayValue("fields", fields);
        SetJsonObject(*value, "global_match", global);
        value->SetNullValue("range_match");
    }
    return value;
}

std::vector<std::string> CUpgradeMatchRuleHelper::NewFields(const CJsonObject& rule,
                                                            const CSettingsMoverHelper::PropertyIndex& index)
{
    // A rule without "Fields" identifies by no field.
    std::vector<std::string> fields = rule.GetPropertyStringArrayValue("Fields").second;
    std::vector<std::string> converted;
    // Lower-cases the local copy of the fields; the rule document is untouched.
    ConvertFields(index, fields, converted);
    return converted;
}

void CUpgradeMatchRuleHelper::ConvertFields(const CSettingsMoverHelper::PropertyIndex& index,
                                            std::vector<std::string>& fields, std::vector<std::string>& converted)
{
    for (std::string& field : fields) {
        // Index keys are lower-cased "from_property" names, so lower-casing here makes the match
        // case-insensitive: "Code" finds key "code".
        CStringHelper::ToLower(field);
        const auto item = index.find(field);
        // Fields without a mapping item are dropped while the input order is kept. For example,
        // ["Code","Foo","Name"] with items only for code and name gives their two "to_property"
        // values.
        if (item != index.end()) converted.push_back(item->second->GetStringValue("to_property"));
    }
}

std::shared_ptr<CJsonObject> CUpgradeMatchRuleHelper::GetNewConditionMatchObj(
    const std::shared_ptr<CJsonObject>& rule, const CSettingsMoverHelper::PropertyIndex& index,
    const std::shared_ptr<CMetaDictionary2024>& meta, const std::shared_ptr<CMetaClass2024>& metaClass)
{
    const auto match = TryGetJsonObject(*rule, "ConditionMatch");
    if (!match) return nullptr;
    std::string metaName = match->GetStringValue("MetaName");
    // The lower-cased name serves both the index lookup below and the class property lookup for
    // lookup conversion.
    CStringHelper::ToLower(metaName);
    const auto found = index.find(metaName);
    if (found == index.end()) return nullptr;
    const CJsonObject& mapping = *found->second;

    auto result = std::make_shared<CJsonObject>();
    result->SetStringValue("meta_name", mapping.GetStringValue("to_property"));
    // Any conversion method other than "lookup" yields just "meta_name" with no "condition"
    // member.
    if (!SameName(mapping.GetStringValue("conversion_method"), "lookup")) return result;

    std::shared_ptr<CMetaProperty2024> property;
    // A lookup-converted property that the 2024 class lacks ends the step here with a logged
    // failure.
    if (!metaClass->GetProperty(metaName, property))
        FailLogged(kGetNewConditionMatchObj,
                   "source properyt not exist.class:" + metaClass->GetInternalName() + " property:" + metaName,
                   CoreMoverCode::PropertyNotExist);
    CSettingsMoverHelper::LookupDescriptionIndex descriptions;
    // For a property that is no lookup, the description index stays empty, so every condition name
    // resolves to index 0 below.
    if (property->IsLookupProperty()) {
        CSettingsMoverHelper helper(GetHandlerContext(), GetMigrationState());
        helper.GetLookupDescToIndexDict(meta->GetLookup(property->GetLookupClass()), descriptions);
    }

    const auto condition = GetJsonObject(*match, "Condition");
    std::vector<std::string> names;
    condition->GetAllKey(names);
    CJsonObject newCondition;
    for (const std::string& name : names) {
        const auto description = descriptions.find(name);
        // A condition name found among the lookup descriptions is replaced by its index as text.
        // For example, a description with index 2 gives "2". An unknown name gives "0".
        const std::string lookupIndex = std::to_string(description == descriptions.end() ? 0 : description->second);
        std::string newValue;
        // The first "lookup_map" entry whose "from_value" equals the index text supplies the new
        // value; with none, newValue stays empty.
        for (const auto& entry : GetJsonObjectList(mapping, "lookup_map")) {
            if (CStringHelper::StringCompare(entry->GetStringValue("from_value"), lookupIndex, false) == 0) {
                newValue = entry->GetStringValue("to_value");
                break;
            }
        }
        // Only an unmapped condition named "Default" is dropped; any other unmapped name is
        // written under an empty key.
        if (newValue.empty() && name == "Default") continue;
        CJsonObject entry;
        // Each condition's own "Fields" are renamed through the same class index.
        entry.SetStringArrayValue("fields", NewFields(*GetJsonObject(*condition, name), index));
        entry.SetStringArrayValue("object_classifications", {});
        SetJsonObject(newCondition, newValue, entry);
    }
    SetJsonObject(*result, "condition", newCondition);
    return result;
}
