#pragma once
// A 2024 business-object class: names, class id, table, behaviours and properties.
#include "NameIndex2024.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CMetaBehavior2024;
class CMetaProperty2024;

class CMetaClass2024 {
public:
    CMetaClass2024() = default;
    CMetaClass2024(const CMetaClass2024&) = default;
    CMetaClass2024& operator=(const CMetaClass2024&) = default;
    virtual ~CMetaClass2024();

    std::string GetInternalName() const { return m_internalName; }
    void SetInternalName(const std::string& name) { m_internalName = name; }
    std::string GetDisplayName() const { return m_displayName; }
    void SetDisplayName(const std::string& name) { m_displayName = name; }
    uint32_t GetClassId() const { return m_classId; }
    void SetClassId(uint32_t classId) { m_classId = classId; }
    std::string GetTableName() const { return m_tableName; }
    void SetTableName(const std::string& table) { m_tableName = table; }
    // The table name with its first character replaced by "H" (T_PART: H_PART);
    // empty for an empty table name.
    std::string GetHistoryTableName() const;

    // Appends a behaviour name as given (repeats kept).
    void AddBehavior(const std::string& name);
    // Attaches a behaviour object unless one of the same name (any letter case) is there.
    void AddBehavior(const std::shared_ptr<CMetaBehavior2024>& behavior);
    // Attaches a property unless one of the same name (any letter case) is there.
    void AddProperty(const std::shared_ptr<CMetaProperty2024>& property);

    // The behaviour names as appended (not the attached objects).
    std::vector<std::string> GetBehaviors() const { return m_behaviorNames; }
    // True when an attached behaviour object has the name, letter case ignored.
    bool SupportBehavior(const std::string& name) const;
    std::vector<std::shared_ptr<CMetaProperty2024>> GetProperties() const { return m_properties.Items(); }
    std::map<std::string, std::shared_ptr<CMetaProperty2024>> GetPropertyDict() const { return m_properties.Index(); }
    // Finds a property by name, letter case ignored; on a miss `property` is emptied.
    bool GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const;

private:
    std::string m_internalName;
    std::string m_displayName;
    uint32_t m_classId = 0;
    std::string m_tableName;
    std::vector<std::string> m_behaviorNames;
    CNameIndex2024<CMetaBehavior2024> m_behaviors;
    CNameIndex2024<CMetaProperty2024> m_properties;
};
