#include "MetaDictionary2024.h"

#include "ClassHierarchy2024Loader.h"
#include "Meta2024Loader.h"
#include "MetaBehavior2024.h"
#include "MetaBehavior2024Loader.h"
#include "MetaClass2024.h"
#include "MetaClass2024Loader.h"
#include "MetaCodes2024.h"
#include "MetaDomain2024.h"
#include "MetaDomain2024Loader.h"
#include "MetaLink2024.h"
#include "MetaLink2024Loader.h"
#include "MetaLookup2024.h"
#include "MetaLookup2024Loader.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"
#include "kel/log.h"

using meta2024::LowerKey;

CMetaDictionary2024::CMetaDictionary2024() = default;
CMetaDictionary2024::CMetaDictionary2024(const CMetaDictionary2024&) = default;
CMetaDictionary2024& CMetaDictionary2024::operator=(const CMetaDictionary2024&) = default;
CMetaDictionary2024::CMetaDictionary2024(CMetaDictionary2024&&) noexcept = default;
CMetaDictionary2024& CMetaDictionary2024::operator=(CMetaDictionary2024&&) noexcept = default;
CMetaDictionary2024::~CMetaDictionary2024() = default;

namespace {

// Attaches the behaviour objects a class or link names, with their properties.
void AttachBehaviors(const CMetaDictionary2024& dictionary, CMetaClass2024& element, const char* abnormalText,
                     const char* subjectText)
{
    for (const std::string& name : element.GetBehaviors()) {
        std::shared_ptr<CMetaBehavior2024> behavior;
        if (dictionary.ExistBehavior(name, behavior)) {
            element.AddBehavior(behavior);
            for (const auto& property : behavior->GetProperties()) element.AddProperty(property);
        } else {
            CLog::Print(__FILE__, __LINE__, "CMetaDictionary2024::Load", "infomsg", KELLogLevel::Info,
                        std::string(abnormalText) + element.GetInternalName() + subjectText + name);
        }
    }
}

}  // namespace

void CMetaDictionary2024::Load(const std::string& folder)
{
    *this = CMetaDictionary2024();  // a second load starts from an empty dictionary
    m_classHierarchy = CClassHierarchy2024Loader::Load(folder);
    for (const auto& [child, parent] : m_classHierarchy) m_subClassIndex[LowerKey(parent)].push_back(child);

    m_behaviorNames = CMeta2024Loader::LoadBehaviors(folder);
    m_classNames = CMeta2024Loader::LoadClasses(folder);
    m_linkNames = CMeta2024Loader::LoadLinks(folder);
    m_domainNames = CMeta2024Loader::LoadDomains(folder);

    for (const std::string& name : m_domainNames) AddDomain(folder, name);
    for (const std::string& name : m_behaviorNames) AddBehavior(folder, name);
    for (const std::string& name : m_classNames) AddClassOrLookup(folder, name);
    for (const std::string& name : m_linkNames) AddLink(folder, name);

    // Members that only a domain names. The domain list is copied: nothing below
    // adds domains, but the walk must not depend on that.
    const auto domains = m_domains;
    for (const auto& domain : domains) {
        for (const std::string& name : domain->GetBehaviors()) AddBehavior(folder, name);
        for (const std::string& name : domain->GetClasses()) AddClassOrLookup(folder, name);
        for (const std::string& name : domain->GetLinks()) AddLink(folder, name);
    }

    for (const auto& metaClass : m_classes) {
        const auto parentEntry = m_classHierarchy.find(LowerKey(metaClass->GetInternalName()));
        if (parentEntry != m_classHierarchy.end()) {
            const auto parent = GetClass(parentEntry->second);
            for (const auto& property : parent->GetProperties()) metaClass->AddProperty(property);
            for (const std::string& behavior : parent->GetBehaviors()) metaClass->AddBehavior(behavior);
        }
        AttachBehaviors(*this, *metaClass, "class behavior abnormal.class:", " behavior:");
    }
    for (const auto& link : m_links) AttachBehaviors(*this, *link, "link behavior abnormal.link:", " behavior:");
}

void CMetaDictionary2024::AddClassOrLookup(const std::string& folder, const std::string& name)
{
    if (CMetaClass2024Loader::IsLookup(folder, name)) {
        AddLookup(folder, name);
    } else {
        AddClass(folder, name);
    }
}

bool CMetaDictionary2024::AddBehavior(const std::string& folder, const std::string& name)
{
    const std::string key = LowerKey(name);
    if (m_behaviorNameIndex.count(key) != 0) return true;
    auto behavior = CMetaBehavior2024Loader::Load(folder, name);
    m_behaviorNameIndex.emplace(key, behavior);
    m_behaviors.push_back(std::move(behavior));
    return false;
}

bool CMetaDictionary2024::AddClass(const std::string& folder, const std::string& name)
{
    const std::string key = LowerKey(name);
    if (m_classNameIndex.count(key) != 0) return true;
    auto metaClass = CMetaClass2024Loader::Load(folder, name);
    m_classIdIndex.emplace(metaClass->GetClassId(), metaClass);
    m_classNameIndex.emplace(key, metaClass);
    m_classes.push_back(std::move(metaClass));
    return false;
}

bool CMetaDictionary2024::AddDomain(const std::string& folder, const std::string& name)
{
    const std::string key = LowerKey(name);
    if (m_domainNameIndex.count(key) != 0) return true;
    auto domain = CMetaDomain2024Loader::Load(folder, name);
    m_domainNameIndex.emplace(key, domain);
    m_domains.push_back(std::move(domain));
    return false;
}

bool CMetaDictionary2024::AddLink(const std::string& folder, const std::string& name)
{
    const std::string key = LowerKey(name);
    if (m_linkNameIndex.count(key) != 0) return true;
    auto link = CMetaLink2024Loader::Load(folder, name);
    m_linkNameIndex.emplace(key, link);
    m_links.push_back(std::move(link));
    return false;
}

bool CMetaDictionary2024::AddLookup(const std::string& folder, const std::string& name)
{
    const std::string key = LowerKey(name);
    if (m_lookupNameIndex.count(key) != 0) return true;
    auto lookup = CMetaLookup2024Loader::Load(folder, name);
    m_lookupNameIndex.emplace(key, lookup);
    m_lookups.push_back(std::move(lookup));
    return false;
}

std::shared_ptr<CMetaClass2024> CMetaDictionary2024::GetClass(const std::string& name) const
{
    const auto it = m_classNameIndex.find(LowerKey(name));
    if (it == m_classNameIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetClass", "class not exist.class:" + name, MetaCode2024::ClassNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaClass2024> CMetaDictionary2024::GetClass(uint32_t classId) const
{
    const auto it = m_classIdIndex.find(classId);
    if (it == m_classIdIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetClass", "class not exist.class,classID=:" + std::to_string(classId),
                      MetaCode2024::ClassNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaLookup2024> CMetaDictionary2024::GetLookup(const std::string& name) const
{
    const auto it = m_lookupNameIndex.find(LowerKey(name));
    if (it == m_lookupNameIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetLookup", "lookup not exist.lookup:" + name, MetaCode2024::ElementNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaLink2024> CMetaDictionary2024::GetLink(const std::string& name) const
{
    const auto it = m_linkNameIndex.find(LowerKey(name));
    if (it == m_linkNameIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetLink", "link not exist.link:" + name, MetaCode2024::LinkNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaBehavior2024> CMetaDictionary2024::GetBehavior(const std::string& name) const
{
    const auto it = m_behaviorNameIndex.find(LowerKey(name));
    if (it == m_behaviorNameIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetBehavior", "behavior not exist.behavior:" + name,
                      MetaCode2024::BehaviorNotExist);
    }
    return it->second;
}

std::shared_ptr<CMetaDomain2024> CMetaDictionary2024::GetDomain(const std::string& name) const
{
    const auto it = m_domainNameIndex.find(LowerKey(name));
    if (it == m_domainNameIndex.end()) {
        META2024_FAIL("CMetaDictionary2024::GetDomain", "domain not exist.domain:" + name, MetaCode2024::ElementNotExist);
    }
    return it->second;
}

bool CMetaDictionary2024::ExistClass(const std::string& name) const
{
    return m_classNameIndex.count(LowerKey(name)) != 0;
}

bool CMetaDictionary2024::ExistClass(const std::string& name, std::shared_ptr<CMetaClass2024>& metaClass) const
{
    const auto it = m_classNameIndex.find(LowerKey(name));
    if (it == m_classNameIndex.end()) return false;
    metaClass = it->second;
    return true;
}

bool CMetaDictionary2024::ExistClass(uint32_t classId) const { return m_classIdIndex.count(classId) != 0; }

bool CMetaDictionary2024::ExistLookup(const std::string& name) const
{
    return m_lookupNameIndex.count(LowerKey(name)) != 0;
}

bool CMetaDictionary2024::ExistLink(const std::string& name) const { return m_linkNameIndex.count(LowerKey(name)) != 0; }

bool CMetaDictionary2024::ExistLink(const std::string& name, std::shared_ptr<CMetaLink2024>& link) const
{
    const auto it = m_linkNameIndex.find(LowerKey(name));
    if (it == m_linkNameIndex.end()) return false;
    link = it->second;
    return true;
}

bool CMetaDictionary2024::ExistBehavior(const std::string& name) const
{
    return m_behaviorNameIndex.count(LowerKey(name)) != 0;
}

bool CMetaDictionary2024::ExistBehavior(const std::string& name, std::shared_ptr<CMetaBehavior2024>& behavior) const
{
    const auto it = m_behaviorNameIndex.find(LowerKey(name));
    if (it == m_behaviorNameIndex.end()) return false;
    behavior = it->second;
    return true;
}

bool CMetaDictionary2024::ExistDomain(const std::string& name) const
{
    return m_domainNameIndex.count(LowerKey(name)) != 0;
}

std::string CMetaDictionary2024::GetParentClass(const std::string& name) const
{
    const auto it = m_classHierarchy.find(LowerKey(name));
    return it == m_classHierarchy.end() ? std::string() : it->second;
}

std::vector<std::string> CMetaDictionary2024::GetSubClasses(const std::string& name) const
{
    const auto it = m_subClassIndex.find(LowerKey(name));
    return it == m_subClassIndex.end() ? std::vector<std::string>() : it->second;
}
