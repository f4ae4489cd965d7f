/*
 * Keeps a behaviour's methods in a list and in a name index keyed by the lower-cased name, and
 * keeps its properties in a name index. Method lookups lower the asked name the same way before
 * they search.
 */
#include "MetaBehavior2024.h"

#include "MetaCodes2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"

CMetaBehavior2024::~CMetaBehavior2024() = default;

void CMetaBehavior2024::SetMethods(const std::vector<std::shared_ptr<CMetaMethod2024>>& methods)
{
    m_methods.clear();
    for (const auto& method : methods) {
        // Null entries are dropped before either container sees them, so GetMethodsInternalName
        // can dereference every listed method.
        if (!method) continue;
        m_methods.push_back(method);
        m_methodIndex.emplace(meta2024::LowerKey(method->GetInternalName()), method);
    }
}

std::vector<std::string> CMetaBehavior2024::GetMethodsInternalName() const
{
    std::vector<std::string> names;
    names.reserve(m_methods.size());
    for (const auto& method : m_methods) names.push_back(method->GetInternalName());
    return names;
}

bool CMetaBehavior2024::ExistMethod(const std::string& name) const
{
    return m_methodIndex.count(meta2024::LowerKey(name)) != 0;
}

std::shared_ptr<CMetaMethod2024> CMetaBehavior2024::GetMethod(const std::string& name) const
{
    const auto it = m_methodIndex.find(meta2024::LowerKey(name));
    if (it == m_methodIndex.end()) {
        // The miss is reported with the name as it was asked, not lower-cased.
        META2024_FAIL("CMetaBehavior2024::GetMethod", "method not exists.method:" + name, MetaCode2024::ElementNotExist);
    }
    return it->second;
}

void CMetaBehavior2024::AddProperty(const std::shared_ptr<CMetaProperty2024>& property)
{
    if (property) m_properties.Add(property->GetInternalName(), property);
}

bool CMetaBehavior2024::GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const
{
    // Letter case is left to the name index's Find here, unlike the method lookups, which lower
    // the name themselves.
    return m_properties.Find(name, property);
}
