#pragma once
// A 2024 behaviour: a named set of methods and properties that classes take over.
#include "NameIndex2024.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMetaMethod2024;
class CMetaProperty2024;

class CMetaBehavior2024 {
public:
    CMetaBehavior2024() = default;
    CMetaBehavior2024(const CMetaBehavior2024&) = default;
    CMetaBehavior2024& operator=(const CMetaBehavior2024&) = default;
    virtual ~CMetaBehavior2024();

    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::string& name) { m_internalName = name; }
    std::string GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::string& name) { m_displayName = name; }

    // Replaces the method list and adds its methods to the name index, which is
    // not emptied: a method indexed by an earlier call stays found. Of two methods
    // whose names differ only in letter case the list keeps both and the index
    // the first.
    void SetMethods(const std::vector<std::shared_ptr<CMetaMethod2024>>& methods);
    std::vector<std::shared_ptr<CMetaMethod2024>> GetMethods() const { return m_methods; }
    std::vector<std::string> GetMethodsInternalName() const;
    bool ExistMethod(const std::string& name) const;
    // Throws CKELException 0xA4C0004F (after an error record) when absent.
    std::shared_ptr<CMetaMethod2024> GetMethod(const std::string& name) const;

    // Attaches the property unless one of the same name (any letter case) is there.
    void AddProperty(const std::shared_ptr<CMetaProperty2024>& property);
    std::vector<std::shared_ptr<CMetaProperty2024>> GetProperties() const { return m_properties.Items(); }
    std::map<std::string, std::shared_ptr<CMetaProperty2024>> GetPropertyDict() const { return m_properties.Index(); }
    // On a miss returns false and leaves `property` as it was.
    bool GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const;

private:
    friend class CMetaClass2024;  // a class reads the properties it takes over in place

    std::string m_internalName;
    std::string m_displayName;
    std::map<std::string, std::shared_ptr<CMetaMethod2024>> m_methodIndex;
    std::vector<std::shared_ptr<CMetaMethod2024>> m_methods;
    CNameIndex2024<CMetaProperty2024> m_properties;
};
