#include "MetaProperty2024.h"

// Provided here, so that a new property is not zero-filled first (thousands are loaded at once).
CMetaProperty2024::CMetaProperty2024() = default;
CMetaProperty2024::~CMetaProperty2024() = default;

void CMetaProperty2024::SetMaxMinValue(std::string maxValue, std::string minValue)
{
    m_maxValue = std::move(maxValue);
    m_minValue = std::move(minValue);
}

void CMetaProperty2024::GetMaxMinValue(std::string& maxValue, std::string& minValue) const
{
    maxValue = m_maxValue;
    minValue = m_minValue;
}
