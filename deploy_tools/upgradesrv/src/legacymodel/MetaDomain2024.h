#pragma once
// A 2024 domain: a named group of classes, links and behaviours (names only).
#include <set>
#include <string>
#include <vector>

class CMetaDomain2024 {
public:
    CMetaDomain2024() = default;
    CMetaDomain2024(const CMetaDomain2024&) = delete;
    CMetaDomain2024& operator=(const CMetaDomain2024&) = delete;
    ~CMetaDomain2024() = default;

    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::string& name) { m_internalName = name; }
    // Each adds the name unless the list has it already in any letter case; the
    // first spelling is kept.
    void AddClass(const std::string& name);
    void AddLink(const std::string& name);
    void AddBehavior(const std::string& name);
    std::vector<std::string> GetClasses() const { return m_classes; }
    std::vector<std::string> GetLinks() const { return m_links; }
    std::vector<std::string> GetBehaviors() const { return m_behaviors; }

private:
    std::string m_internalName;
    std::vector<std::string> m_classes;
    std::set<std::string> m_classKeys;
    std::vector<std::string> m_links;
    std::set<std::string> m_linkKeys;
    std::vector<std::string> m_behaviors;
    std::set<std::string> m_behaviorKeys;
};
