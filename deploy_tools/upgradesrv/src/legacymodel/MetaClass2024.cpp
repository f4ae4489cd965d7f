#include "MetaClass2024.h"

#include "MetaBehavior2024.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"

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
    if (!behavior) return;
    if (m_behaviorIndex.emplace(meta2024::LowerKey(behavior->GetInternalName()), behavior).second) {
        m_behaviors.push_back(behavior);
    }
}

void CMetaClass2024::AddProperty(const std::shared_ptr<CMetaProperty2024>& property)
{
    if (!property) return;
    if (m_propertyIndex.emplace(meta2024::LowerKey(property->GetInternalName()), property).second) {
        m_properties.push_back(property);
    }
}

bool CMetaClass2024::SupportBehavior(const std::string& name) const
{
    return m_behaviorIndex.count(meta2024::LowerKey(name)) != 0;
}

bool CMetaClass2024::GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const
{
    const auto it = m_propertyIndex.find(meta2024::LowerKey(name));
    if (it == m_propertyIndex.end()) {
        property.reset();
        return false;
    }
    property = it->second;
    return true;
}
