/*
 * Compares two properties attribute by attribute and reports each difference either as a JSON
 * record or as a logged error. Every attribute test is evaluated up front into a table, and the
 * flavour then walks that table. The record flavour builds the two properties' JSON forms lazily
 * and keeps them on the helper for later records.
 */
#include "CheckProperty2024Helper.h"

#include "Meta2024ToJsonConverter.h"
#include "MetaProperty2024.h"
#include "SchemaAuditCodes.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

namespace {

// Letter case is ignored, so "Int" and "INT" match, but the text is not parsed.
bool SameText(const std::string& client, const std::string& original)
{
    return CStringHelper::StringCompare(client, original, false) == 0;
}

}  // namespace

CCheckProperty2024Helper::CCheckProperty2024Helper(const CMetaProperty2024& clientProperty,
                                                   const CMetaProperty2024& originalProperty)
    : m_clientProperty(clientProperty), m_originalProperty(originalProperty)
{
}

CCheckProperty2024Helper::~CCheckProperty2024Helper() = default;

bool CCheckProperty2024Helper::CheckProperty(std::vector<std::shared_ptr<CJsonObject>>& records)
{
    // The braced list evaluates all six tests left to right before the loop, so records come out
    // in this order. For example, a differing type and default value give two records, "type" then
    // "default_value".
    const std::pair<bool, const char*> attributes[] = {
        {CheckPropertyType(), "type"}, {CheckPropertyLength(), "length"}, {CheckPrecision(), "precision"},
        {CheckMaxValue(), "max"},      {CheckMinValue(), "min"},          {CheckDefaultValue(), "default_value"},
    };
    bool same = true;
    for (const auto& [equal, field] : attributes) {
        if (equal) continue;
        same = false;
        records.push_back(GetPropertyCheckResult(field));
    }
    return same;
}

bool CCheckProperty2024Helper::CheckProperty()
{
    // Maximum and minimum share one group here, so a property that differs in both still logs a
    // single line for them.
    const std::pair<bool, const char*> groups[] = {
        {CheckPropertyType(), "property check CheckPropertyType error.property:"},
        {CheckPropertyLength(), "property check CheckPropertyLength error.property:"},
        {CheckPrecision(), "property check CheckPrecision error.property:"},
        {CheckMaxMinValue(), "property CheckMaxMinValue error.property:"},
        {CheckDefaultValue(), "property CheckDefaultValue error.property:"},
    };
    bool same = true;
    for (const auto& [equal, message] : groups) {
        if (equal) continue;
        same = false;
        KEL_LOG_ERROR("CCheckProperty2024Helper::CheckProperty", message + m_clientProperty.GetInternalName(),
                      SchemaAuditCode::PropertyCheckError);
    }
    return same;
}

bool CCheckProperty2024Helper::CheckPropertyType() const
{
    return SameText(m_clientProperty.GetType(), m_originalProperty.GetType());
}

bool CCheckProperty2024Helper::CheckPropertyLength() const
{
    return m_clientProperty.GetLength() == m_originalProperty.GetLength();
}

bool CCheckProperty2024Helper::CheckPrecision() const
{
    return m_clientProperty.GetPrecision() == m_originalProperty.GetPrecision();
}

bool CCheckProperty2024Helper::CheckMaxValue() const
{
    // Both limits come from one getter, so the unused minimum is fetched and dropped.
    std::string clientMax, clientMin, originalMax, originalMin;
    m_clientProperty.GetMaxMinValue(clientMax, clientMin);
    m_originalProperty.GetMaxMinValue(originalMax, originalMin);
    return SameText(clientMax, originalMax);
}

bool CCheckProperty2024Helper::CheckMinValue() const
{
    std::string clientMax, clientMin, originalMax, originalMin;
    m_clientProperty.GetMaxMinValue(clientMax, clientMin);
    m_originalProperty.GetMaxMinValue(originalMax, originalMin);
    return SameText(clientMin, originalMin);
}

// Short-circuits: when the maximum differs, the minimum is not compared.
bool CCheckProperty2024Helper::CheckMaxMinValue() const { return CheckMaxValue() && CheckMinValue(); }

bool CCheckProperty2024Helper::CheckDefaultValue() const
{
    return SameText(m_clientProperty.GetDefaultValue(), m_originalProperty.GetDefaultValue());
}

std::shared_ptr<CJsonObject> CCheckProperty2024Helper::GetPropertyCheckResult(const std::string& field)
{
    // The forms are made only at the first differing attribute, so an equal pair costs no
    // conversion. Later records from the same helper reuse the same two forms.
    if (!m_clientPropertyJson) CMeta2024ToJsonConverter::ConversionProperty2024ToJson(m_clientProperty, m_clientPropertyJson);
    if (!m_originalPropertyJson) {
        CMeta2024ToJsonConverter::ConversionProperty2024ToJson(m_originalProperty, m_originalPropertyJson);
    }
    auto record = std::make_shared<CJsonObject>();
    record->SetStringValue("updated_field", field);
    SetJsonObject(*record, "client_property", *m_clientPropertyJson);
    SetJsonObject(*record, "original_property", *m_originalPropertyJson);
    return record;
}
