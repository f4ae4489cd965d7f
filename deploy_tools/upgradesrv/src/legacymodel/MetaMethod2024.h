/*
 * Plain holder of a method's two names: getters return copies, setters overwrite, and copying is
 * memberwise. The virtual destructor lets a derived object be deleted through this type.
 */
#pragma once
// One method of a 2024 behaviour.
#include <string>

class CMetaMethod2024 {
public:
    CMetaMethod2024() = default;
    CMetaMethod2024(const CMetaMethod2024&) = default;
    CMetaMethod2024& operator=(const CMetaMethod2024&) = default;
    virtual ~CMetaMethod2024();

    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::string& name) { m_internalName = name; }
    std::string GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::string& name) { m_displayName = name; }

private:
    std::string m_internalName;
    std::string m_displayName;
};
