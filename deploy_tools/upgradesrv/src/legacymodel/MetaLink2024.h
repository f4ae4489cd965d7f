/*
 * Holds a link's four role texts alongside the class data it inherits. Each getter returns a copy
 * and each setter overwrites; nothing checks that a role or class name is non-empty. The link
 * loader fills all four from one "Relationship" child element.
 */
#pragma once
// A 2024 link (relationship class): a class with two roles and the class in each.
#include "MetaClass2024.h"

class CMetaLink2024 : public CMetaClass2024 {
public:
    CMetaLink2024() = default;
    CMetaLink2024(const CMetaLink2024&) = default;
    CMetaLink2024& operator=(const CMetaLink2024&) = default;
    ~CMetaLink2024() override;

    std::string GetRoleA() const { return m_roleA; }
    void SetRoleA(const std::string& role) { m_roleA = role; }
    std::string GetRoleB() const { return m_roleB; }
    void SetRoleB(const std::string& role) { m_roleB = role; }
    std::string GetRoleAClassName() const { return m_roleAClassName; }
    void SetRoleAClassName(const std::string& name) { m_roleAClassName = name; }
    std::string GetRoleBClassName() const { return m_roleBClassName; }
    void SetRoleBClassName(const std::string& name) { m_roleBClassName = name; }

private:
    std::string m_roleA;
    std::string m_roleB;
    std::string m_roleAClassName;
    std::string m_roleBClassName;
};
