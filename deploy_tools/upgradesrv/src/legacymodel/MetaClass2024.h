#pragma once
// A 2024 business-object class: names, class id, table, behaviours and properties.
//
// Properties and behaviour names come in the order they were taken on: what the
// class was given itself, and what it took over from its parent class and from
// its behaviours. What is taken over is not copied: the class refers to the
// parent's (or behaviour's) holdings as they stood when it took them over, so a
// deep hierarchy costs no more memory than a flat one. Of two properties whose
// names differ only in letter case the first in that order is the one the class
// has.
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
    CMetaClass2024();
    // A copy has holdings of its own; the property and behaviour objects and what
    // was taken over are shared.
    CMetaClass2024(const CMetaClass2024& other);
    CMetaClass2024& operator=(const CMetaClass2024& other);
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
    // The behaviour names as appended and taken over (not the attached objects).
    std::vector<std::string> GetBehaviors() const;
    // True when an attached behaviour object has the name, letter case ignored.
    bool SupportBehavior(const std::string& name) const;
    std::vector<std::shared_ptr<CMetaProperty2024>> GetProperties() const;
    std::map<std::string, std::shared_ptr<CMetaProperty2024>> GetPropertyDict() const;
    // Finds a property by name, letter case ignored; on a miss `property` is emptied.
    bool GetProperty(const std::string& name, std::shared_ptr<CMetaProperty2024>& property) const;

    struct Holdings;  // what the class was given itself
    struct Layer;     // what it took over

private:
    // The dictionary's load completes its classes and links with these.
    friend class CMetaDictionary2024;
    friend class CMetaClass2024Loader;
    // Room for `count` more properties of its own.
    void ReserveProperties(size_t count);
    // Room for a parent and `behaviors` behaviours taken over.
    void ReserveCompletion(size_t behaviors);
    // Takes over, after what the class holds now, the parent's properties and
    // behaviour names as they stand now; what the parent gains later is not seen.
    void InheritFrom(const std::shared_ptr<const CMetaClass2024>& parent);
    // Takes over, after what the class holds now, the behaviour's properties.
    void AddBehaviorProperties(const std::shared_ptr<const CMetaBehavior2024>& behavior);
    // The names appended to this class itself, without those taken over.
    const std::vector<std::string>& GetOwnBehaviors() const;
    // Supports, besides the behaviour objects attached to it, those that the
    // (completed) parent supports.
    void SupportBehaviorsOf(const std::shared_ptr<const CMetaClass2024>& parent);

    std::string m_internalName;
    std::string m_displayName;
    uint32_t m_classId = 0;
    std::string m_tableName;
    std::shared_ptr<Holdings> m_own;
    std::vector<Layer> m_layers;
    CNameIndex2024<CMetaBehavior2024> m_behaviors;
    std::shared_ptr<const CMetaClass2024> m_behaviorsAlso;
};
