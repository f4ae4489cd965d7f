#pragma once
// One property (column) of a 2024 class, link or behaviour.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class CMetaProperty2024 {
public:
    CMetaProperty2024();
    CMetaProperty2024(const CMetaProperty2024&) = default;
    CMetaProperty2024& operator=(const CMetaProperty2024&) = default;
    virtual ~CMetaProperty2024();

    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(std::string name) { m_internalName = std::move(name); }
    std::string GetDisplayName() const { return m_displayName; }
    void SetDisplayName(std::string name) { m_displayName = std::move(name); }
    // The database column that stores the property.
    std::string GetField() const { return m_field; }
    void SetField(std::string field) { m_field = std::move(field); }
    // The data-type name ("boolean", "int8", ..., "json_object").
    std::string GetType() const { return m_type; }
    void SetType(std::string type) { m_type = std::move(type); }
    // Internal name of the lookup whose index the property stores; empty otherwise.
    std::string GetLookupClass() const { return m_lookupClass; }
    void SetLookupClass(std::string lookupClass) { m_lookupClass = std::move(lookupClass); }
    bool IsLookupProperty() const { return !m_lookupClass.empty(); }
    // Length and precision are 0 when the metadata gives none.
    uint32_t GetLength() const { return m_length; }
    void SetLength(uint32_t length) { m_length = length; }
    uint16_t GetPrecision() const { return m_precision; }
    void SetPrecision(uint16_t precision) { m_precision = precision; }
    std::string GetDefaultValue() const { return m_defaultValue; }
    void SetDefaultValue(std::string value) { m_defaultValue = std::move(value); }
    void SetMaxMinValue(std::string maxValue, std::string minValue);
    void GetMaxMinValue(std::string& maxValue, std::string& minValue) const;
    void SetEnumValues(const std::vector<std::string>& values) { m_enumValues = values; }
    // Replaces the content of `values` with the enumeration values, in file order.
    void GetEnumValues(std::vector<std::string>& values) const { values = m_enumValues; }

private:
    std::string m_internalName;
    std::string m_displayName;
    std::string m_field;
    std::string m_type;
    std::string m_lookupClass;
    uint32_t m_length = 0;
    std::string m_defaultValue;
    std::string m_maxValue;
    std::string m_minValue;
    uint16_t m_precision = 0;
    std::vector<std::string> m_enumValues;
};
