// The item-code to part synchronisation: the 2024 field pairs and match rules
// merged into the configuration service's item "code_management" /
// "item_code_match" / "rule". Nothing is written to either database.
#include "UpgradeCodeDataStrategy2024.h"

#include "EmptyTable.h"
#include "CodeDataHelpers.h"
#include "LoggedFailure.h"
#include "NewMetaDictionary.h"
#include "PlatformCall.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/meta.h"
#include "kel/string.h"

#include <algorithm>

namespace {

using JsonPtr = CUpgradeCodeDataStrategy2024::JsonPtr;

// The read path. The update path below differs only by the "/management" segment after
// "/api/config", and both name the same rule item.
const char* const kRulePath =
    "/api/config/service_config/service/code_management/config_directory/item_code_match/config_name/rule";
const char* const kRuleUpdatePath =
    "/api/config/management/service_config/service/code_management/config_directory/item_code_match/config_name/rule";
// The three arrays of a match rule that a merge extends, in merge order.
const char* const kRuleArrays[] = {"part_match_conditon", "part_refill_properties", "part_to_item_code_properties"};

// Equal when CStringHelper::StringCompare, with its flag false, returns 0; used for class names,
// source types and part properties.
bool SameName(const std::string& a, const std::string& b)
{
    return CStringHelper::StringCompare(a, b, false) == 0;
}

// Sets the condition's "operation" and "value" by the form of the active
// value ("*" stands for any text).
void SetCondition(CJsonObject& condition, const std::string& active)
{
    // Worked cases: "abc" gives eq "abc"; "*" gives in ""; "*abc*" gives in "abc" (begin 1, last
    // non-star 3, length 3); "*abc" gives rin "abc"; "abc*" gives lin "abc" (first is 3, which
    // equals size minus 1).
    const size_t first = active.find('*');
    const bool starts = !active.empty() && active.front() == '*';
    const bool ends = !active.empty() && active.back() == '*';
    const size_t begin = active.find_first_not_of('*');
    if (first == std::string::npos) {
        condition.SetStringValue("operation", "eq");
        condition.SetStringValue("value", active);
    } else if (active == "*") {
        condition.SetStringValue("operation", "in");
        condition.SetStringValue("value", "");
    } else if (starts && ends && begin != std::string::npos) {
        condition.SetStringValue("operation", "in");
        condition.SetStringValue("value", active.substr(begin, active.find_last_not_of('*') + 1 - begin));
    } else if (starts && !ends) {
        condition.SetStringValue("operation", "rin");
        condition.SetStringValue("value", active.substr(begin));
    } else if (first == active.size() - 1) {
        condition.SetStringValue("operation", "lin");
        condition.SetStringValue("value", active.substr(0, first));
    }
}

// One pair {"item_code_property", "part_property"} per part property that
// the synchronisation map holds for the code property of each field of the
// ";"-separated list (fields without a code property give none).
void AppendPairs(CJsonObject& rule, const char* member, const std::string& fields,
                 const CUpgradeCodeDataStrategy2024::PropertyNameMap& names, const CJsonObject& syncMap)
{
    // Take names "f1"->"code_a" and the sync map code_a: ["p1","p2"]. The list "f1;f2" then gives
    // the pairs (code_a, p1) and (code_a, p2); f2 has no entry in names and adds nothing.
    for (const std::string& field : CStringHelper::SplitWithChar(fields, ';')) {
        const auto codeProperty = names.find(field);
        if (codeProperty == names.end()) continue;
        for (const std::string& partProperty : syncMap.GetPropertyStringArrayValue(codeProperty->second).second) {
            auto pair = AllocateObjectListValueUniquePtr(rule, member);
            pair->SetStringValue("item_code_property", codeProperty->second);
            pair->SetStringValue("part_property", partProperty);
        }
    }
}

// The entry of the configuration item that matches parts to item codes, or null.
JsonPtr PartToItemCodeEntry(const CJsonObject& content)
{
    // Returns the first entry whose "source_class" is "part" and "target_class" is "item_code";
    // content without "third_part_match_rule" gives null.
    for (const auto& entry : TryGetJsonObjectList(content, "third_part_match_rule").second)
        if (SameName(entry->GetStringValue("source_class"), "part") &&
            SameName(entry->GetStringValue("target_class"), "item_code"))
            return entry;
    return nullptr;
}

// Each code property's part properties appended to those the entry maps it
// to, without repeating one.
void MergePropertyMapping(CJsonObject& entry, const CJsonObject& syncMap)
{
    std::vector<std::string> codeProperties;
    syncMap.GetAllKey(codeProperties);
    // An empty sync map leaves the entry as it is, with no "property_mapping" allocated.
    if (codeProperties.empty()) return;
    const auto mapping = AllocateObjectValueUniquePtr(entry, "property_mapping");
    for (const std::string& codeProperty : codeProperties) {
        const std::vector<std::string> partProperties = syncMap.GetStringArrayValue(codeProperty);
        // A code property the entry lacks takes the whole list. An existing one keeps its order
        // and gains only the missing names, so ["p1"] merged with ["p1","p2"] becomes ["p1","p2"].
        if (!mapping->IsExist(codeProperty)) {
            mapping->SetStringArrayValue(codeProperty, partProperties);
            continue;
        }
        std::vector<std::string> merged = mapping->GetStringArrayValue(codeProperty);
        for (const std::string& p : partProperties)
            if (std::none_of(merged.begin(), merged.end(), [&](const std::string& m) { return SameName(m, p); }))
                merged.push_back(p);
        mapping->SetStringArrayValue(codeProperty, merged);
    }
}

}  // namespace

void CUpgradeCodeDataStrategy2024::UpgradeItemCodeAndPartSync(CHandlerContext& handlerContext, CMigrationState& state,
                                                              const ConnectionPtr&, const ConnectionPtr& legacy,
                                                              const PropertyNameMap& names)
{
    static const char* const kFunction = "CUpgradeCodeDataStrategy2024::UpgradeItemCodeAndPartSync";
    // Maps each new code property name to the part property names synced into it; built from
    // code2_pdm_sync and read by GenerateMathRule through AppendPairs.
    auto syncMap = std::make_shared<CJsonObject>();
    PropertyNameMap partNames;
    ParsePartMap(state, partNames);
    // With no part map or no code names, nothing is queried and the service is never called.
    if (partNames.empty() || names.empty()) return;

    CDatabaseWrapper db(legacy);
    db.InitializeSQL("select db_code_field,db_pdm_inter_name from code2_pdm_sync where db_ruleid = 0 and db_asm_prop = 0;");
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        // The code field is looked up among the lower-case keys of names, the part name among
        // partNames as written; a row that either map lacks is skipped. Rows "f"->"x" and "f"->"y"
        // with f->code_f, x->px and y->py give code_f: ["px","py"].
        const auto codeProperty = names.find(rs.GetStringField("db_code_field"));
        const auto partProperty = partNames.find(rs.GetStringField("db_pdm_inter_name"));
        if (codeProperty == names.end() || partProperty == partNames.end()) continue;
        std::vector<std::string> list = syncMap->GetPropertyStringArrayValue(codeProperty->second).second;
        list.push_back(partProperty->second);
        syncMap->SetStringArrayValue(codeProperty->second, list);
    }

    std::vector<JsonPtr> generated;
    // Runs after the sync map is complete, because each generated rule reads it; db is reused for
    // this second query.
    db.InitializeSQL("select * from code2_unique where db_ruleid = 0");
    CRecordsetWrapper rules(db.ExecuteSQLResult());
    // An empty code2_unique is only logged; no rule is generated and the function returns below.
    if (rules.IsEof())
        LogEmptyTable(kFunction, "code2_unique", "toConfig:code_management/item_code_match/rule");
    for (; !rules.IsEof(); rules.MoveNext())
        if (JsonPtr rule = GenerateMathRule(handlerContext, rules, names, syncMap)) generated.push_back(rule);
    // The service is discovered and called only when at least one rule was generated.
    if (generated.empty()) return;

    const std::string base = codedata::DiscoverService("config", kFunction);
    const std::shared_ptr<CJsonObject> auth = CGlobalContext::Instance().GetServerToken(nullptr);
    CJsonObject reply;
    const CKELStatus read = CHttpRequest::Get(base, kRulePath, auth, reply);
    // A NotFound answer is not treated as a failure; any other failed status ends the step through
    // Check.
    if (read.GetErrorCode() != KELCode::NotFound)
        CPlatformCall::Check(read, std::string("Query ") + kRulePath + " failed", kFunction);
    // A reply without "content" ends the sync with nothing written.
    if (!TryGetJsonObject(reply, "content")) return;
    const JsonPtr content = GetSharedJsonObject(reply, "content");

    // Without a part-to-item-code entry nothing is merged, and the reply read above is still sent
    // by the Put below.
    if (const JsonPtr entry = PartToItemCodeEntry(*content)) {
        MergePropertyMapping(*entry, *syncMap);
        for (const JsonPtr& rule : generated) {
            const std::string sourceType = rule->GetStringValue("source_type");
            JsonPtr existing;
            // The first match rule with the generated rule's source type is the one merged into.
            for (const auto& matchRule : TryGetJsonObjectList(*entry, "match_rules").second)
                if (SameName(matchRule->GetStringValue("source_type"), sourceType)) {
                    existing = matchRule;
                    break;
                }
            // A source type the entry already holds is merged element by element; a new one is
            // appended as a copy of the whole generated rule.
            if (existing)
                UpdateMathRule(rule, existing);
            else
                *AllocateObjectListValueUniquePtr(*entry, "match_rules") = *rule;
        }
    }
    CJsonObject written;
    // Put receives the reply document read above and fills written, which is not read afterwards;
    // NotFound is again tolerated.
    const CKELStatus write = CHttpRequest::Put(base, kRuleUpdatePath, auth, reply, written);
    if (write.GetErrorCode() != KELCode::NotFound)
        CPlatformCall::Check(write, std::string("Update ") + kRuleUpdatePath + " failed", kFunction);
}

CUpgradeCodeDataStrategy2024::JsonPtr CUpgradeCodeDataStrategy2024::GenerateMathRule(CHandlerContext& handlerContext,
                                                                                     CRecordsetWrapper& row,
                                                                                     const PropertyNameMap& names,
                                                                                     const JsonPtr& syncMap)
{
    const std::string partType = row.GetStringField("db_part_type");
    const std::string language = handlerContext.GetLang();
    std::shared_ptr<CMetaLookup> sourceTypes;
    // The lookup class of "part_source_type" is queried for every row. MetaRefLookupNotExist
    // yields no rule, and any other failure is thrown directly with its code and message, without
    // FailLogged.
    const CKELStatus found = CNewMetaDictionary::Get()->QueryRefClassOfProperty("part_source_type", sourceTypes);
    if (found.GetErrorCode() == KELCode::MetaRefLookupNotExist) return nullptr;
    if (found.Failed()) throw CKELException(found.GetErrorCode(), found.GetErrorMessage());
    // The 2024 part type is translated into the lookup's internal name in the handler's language;
    // an empty result yields no rule.
    const std::string sourceType = sourceTypes->GetLookupValueInternalName(language, partType);
    if (sourceType.empty()) return nullptr;

    auto rule = std::make_shared<CJsonObject>();
    // The name is an object keyed by the handler's language, holding the row's db_name.
    CJsonObject name;
    name.SetStringValue(language, row.GetStringField("db_name"));
    SetJsonObject(*rule, "name", name);
    // The rule has exactly one condition: its operation and value come from db_active_value as
    // SetCondition reads it, and its property from db_active_field.
    auto condition = AllocateObjectListValueUniquePtr(*rule, "part_match_conditon");
    SetCondition(*condition, row.GetStringField("db_active_value"));
    condition->SetStringValue("property", row.GetStringField("db_active_field"));
    AppendPairs(*rule, "part_refill_properties", row.GetStringField("db_sync_fields"), names, *syncMap);
    AppendPairs(*rule, "part_to_item_code_properties", row.GetStringField("db_unique_fields"), names, *syncMap);
    // Any nonzero db_unallow_empty sets the flag true.
    rule->SetBoolValue("property_empty_forbid_sync", row.GetInt32Field("db_unallow_empty") != 0);
    rule->SetStringValue("source_type", sourceType);
    return rule;
}

void CUpgradeCodeDataStrategy2024::UpdateMathRule(const JsonPtr& generated, const JsonPtr& existing)
{
    // An element the rule holds already (an earlier run's) is not added again.
    for (const char* member : kRuleArrays) {
        // Elements are compared by their ToJson text against the existing rule's array, which is
        // read again for every generated element.
        for (const auto& element : TryGetJsonObjectList(*generated, member).second) {
            const std::string text = element->ToJson();
            const auto held = TryGetJsonObjectList(*existing, member).second;
            if (std::none_of(held.begin(), held.end(), [&](const JsonPtr& e) { return e->ToJson() == text; }))
                *AllocateObjectListValueUniquePtr(*existing, member) = *element;
        }
    }
}
