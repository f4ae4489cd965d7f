/*
 * Adds names to a domain's class, link and behaviour lists, with one set of lower-cased keys per
 * list, so a name is listed once whatever its letter case.
 */
#include "MetaDomain2024.h"

#include "MetaSupport2024.h"

namespace {

void AddName(std::vector<std::string>& names, std::set<std::string>& keys, const std::string& name)
{
    // insert reports false for a key already there, so "Part" then "PART" keeps only "Part".
    if (keys.insert(meta2024::LowerKey(name)).second) names.push_back(name);
}

}  // namespace

void CMetaDomain2024::AddClass(const std::string& name) { AddName(m_classes, m_classKeys, name); }
void CMetaDomain2024::AddLink(const std::string& name) { AddName(m_links, m_linkKeys, name); }
void CMetaDomain2024::AddBehavior(const std::string& name) { AddName(m_behaviors, m_behaviorKeys, name); }
