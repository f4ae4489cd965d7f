/*
 * Reads one script-mapping entry into position pairs, the new script's default parameters and an
 * optional available-transition position, and supplies the translation steps the event kinds
 * share. TranslateInOrder starts from the defaults and applies each pair in entry order. For every
 * pair it validates both positions, strips quotes from STRING old values in the caller's vector
 * and converts BOOL targets. UnquotedAvailableTransition takes one old value through the same
 * checks. Every failure goes through WFMETA_FAIL with a text naming the member, the position and
 * the script key.
 */
#include "WfMetaEventMapping.h"

#include "WfMetaElement.h"
#include "WfMetaFailure.h"
#include "kel/json.h"
#include "kel/xml.h"

CWfMetaEventMapping::CWfMetaEventMapping(std::string scriptKey, const CJsonObject& entry)
    : m_scriptKey(std::move(scriptKey))
{
    // Pairs keep their array order, which matters because a later pair writing the same new
    // position overwrites an earlier one.
    for (const std::shared_ptr<CJsonObject>& item : GetJsonObjectList(entry, "oldParameter2NewParameter")) {
        Pair pair;
        pair.oldPosition = item->GetInt32Value("old");
        pair.newPosition = item->GetInt32Value("new");
        pair.oldType = item->GetStringValue("oldType");
        pair.newType = item->GetStringValue("newType");
        m_pairs.push_back(std::move(pair));
    }
    m_actualParameters = entry.GetPropertyStringArrayValue("actual_parameters").second;
    m_availableTransition = entry.GetPropertyInt32Value("available_transition");
}

std::vector<std::string> CWfMetaEventMapping::ReadOldParameters(const CXmlNode& list)
{
    std::vector<std::string> values;
    for (const CXmlNode& parameter : CWfMetaElement::GetChildNodes(list))
        values.push_back(CWfMetaElement::GetNodeText(parameter));
    return values;
}

bool CWfMetaEventMapping::IsStringType(const std::string& type) { return CWfMetaElement::SameText(type, "STRING"); }

bool CWfMetaEventMapping::IsBoolType(const std::string& type) { return CWfMetaElement::SameText(type, "BOOL"); }

bool CWfMetaEventMapping::StripQuotes(std::string& value)
{
    // Example: "\"abc\"" becomes "abc" and "\"\"" becomes "".
    if (value.size() < 2) return false;
    value = value.substr(1, value.size() - 2);
    return true;
}

const char* CWfMetaEventMapping::BoolText(const std::string& value)
{
    if (value == "1") return "true";
    if (value == "0") return "false";
    return nullptr;
}

bool CWfMetaEventMapping::InRange(int32_t position, size_t count)
{
    // The lower bound is checked before the cast, so negative positions never wrap; with count 3,
    // position 3 passes and 0 or 4 fail.
    return position >= 1 && static_cast<size_t>(position) <= count;
}

std::string CWfMetaEventMapping::PositionOutOfRangeText(const std::string& member, int32_t position) const
{
    return "script mapping position out of range,key is " + member + ",position is " + std::to_string(position) +
           ",script key is " + m_scriptKey;
}

std::string CWfMetaEventMapping::ValueTooShortText(const std::string& member, int32_t position) const
{
    return "script parameter has no quotes to remove,key is " + member + ",position is " + std::to_string(position) +
           ",script key is " + m_scriptKey;
}

std::vector<std::string> CWfMetaEventMapping::TranslateInOrder(std::vector<std::string>& oldValues,
                                                               bool emptyStringKept, const char* function) const
{
    // Starting from a copy of the defaults means any new position no pair writes keeps its
    // default.
    std::vector<std::string> newValues = m_actualParameters;
    for (const Pair& pair : m_pairs) {
        if (!InRange(pair.oldPosition, oldValues.size()))
            WFMETA_FAIL(function, PositionOutOfRangeText("old", pair.oldPosition), KELCode::GeneralFailure);
        if (!InRange(pair.newPosition, newValues.size()))
            WFMETA_FAIL(function, PositionOutOfRangeText("new", pair.newPosition), KELCode::GeneralFailure);
        std::string& oldValue = oldValues[static_cast<size_t>(pair.oldPosition - 1)];
        // Stripping happens in place: a second STRING pair reading the same old position turns
        // "\"abc\"" into "abc" and then into "b".
        if (IsStringType(pair.oldType) && !(emptyStringKept && oldValue.empty()) && !StripQuotes(oldValue))
            WFMETA_FAIL(function, ValueTooShortText("old", pair.oldPosition), KELCode::GeneralFailure);

        std::string& newValue = newValues[static_cast<size_t>(pair.newPosition - 1)];
        // The old value is read after any stripping, so a STRING "\"1\"" mapped to BOOL yields
        // "true", while "yes" keeps the default.
        if (IsBoolType(pair.newType)) {
            if (const char* flag = BoolText(oldValue)) newValue = flag;
        } else {
            newValue = oldValue;
        }
    }
    return newValues;
}

std::string CWfMetaEventMapping::UnquotedAvailableTransition(const std::vector<std::string>& oldValues,
                                                             const char* function) const
{
    // The stored position is used directly; for example, 2 selects oldValues[1].
    const int32_t position = m_availableTransition.second;
    if (!InRange(position, oldValues.size())) {
        WFMETA_FAIL(function, PositionOutOfRangeText("available_transition", position),
                    KELCode::GeneralFailure);
    }
    // Works on a copy, so unlike TranslateInOrder the caller's old values stay quoted.
    std::string value = oldValues[static_cast<size_t>(position - 1)];
    if (!StripQuotes(value))
        WFMETA_FAIL(function, ValueTooShortText("available_transition", position), KELCode::GeneralFailure);
    return value;
}
