#include "MetaClass2024.h"

#include "MetaBehavior2024.h"
#include "MetaProperty2024.h"

CMetaClass2024::~CMetaClass2024() = default;

std::string CMetaClass2024::GetHistoryTableName() const
{
    std::string history = m_tableName;
    if (!history.empty()) history[0] = 'H';
    return history;
}

void CMetaClass2024::AddBehavior(const std::string& name) { m_behaviorNames.push_back(name); }

void CMetaClass2024::AddBehavior(const std::shared_ptr<CMetaBehavior2024>& behavior)
{
    if (behavior) m_behaviors.Add(behavior->GetInternalName(), behavior);
}

void CMetaClass2024::AddProperty(const std::shared_ptr<CMetaProperty2024>& property)
{
    if (property) m_properties.Add(property->GetInternalName(), property);
}

bool CMetaClass2024::SupportBehavior(const std::string& name) const { return m_behaviors.Contains(name); }

bool CMetaClass2024::GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const
{
    if (m_properties.Find(name, property)) return true;
    property.reset();
    return false;
}
