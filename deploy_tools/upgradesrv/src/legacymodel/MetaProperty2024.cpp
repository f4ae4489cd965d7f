#include "MetaProperty2024.h"

CMetaProperty2024::~CMetaProperty2024() = default;

void CMetaProperty2024::SetMaxMinValue(const std::string& maxValue, const std::string& minValue)
{
    m_maxValue = maxValue;
    m_minValue = minValue;
}

void CMetaProperty2024::GetMaxMinValue(std::string& maxValue, std::string& minValue) const
{
    maxValue = m_maxValue;
    minValue = m_minValue;
}
