#pragma once
// The new model's metadata dictionary: classes, links, properties, property
// sets, lookups, behaviours, methods, concepts and domains, loaded from the
// released metadata element rows ("meta_element", state "release") of the
// configuration database. Names are looked up without regard to ASCII case.
#include "kel/exception.h"

#include <cstdint>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CDBConnection;

namespace KELCode {
// A class, link or element name the dictionary does not know.
constexpr int32_t MetaNotFound = static_cast<int32_t>(0xA4C00203);
// A stored metadata document that cannot be read.
constexpr int32_t MetaCorrupt = static_cast<int32_t>(0xA4C00204);
}  // namespace KELCode

// Element kinds; a QueryElement result's first field.
enum MetaElementKind : int32_t {
    MetaKindUnknown = 0,
    MetaKindClass = 1,
    MetaKindLink = 2,
    MetaKindProperty = 3,
    MetaKindPropertySet = 4,
    MetaKindLookup = 5,
    MetaKindBehavior = 6,
    MetaKindMethod = 7,
    MetaKindConcept = 8,
    MetaKindDomain = 9,
};

// The common part of every element.
struct CMetaElement {
    MetaElementKind kind = MetaKindUnknown;
    std::string metaType;      // "class", "link", ...
    std::string internalName;  // as stored
    std::string visibility;
    int64_t ownerType = 0;
    std::unordered_map<std::string, std::string> displayName;  // language -> text
};

class CMetaProperty {
public:
    const std::string& GetInternalName() const { return m_internalName; }
    // The column of the property (its internal name when the document gives none).
    const std::string& GetField() const { return m_field; }
    // The data-type name ("string", "int64", "lookup", "primary_key", ...).
    const std::string& GetType() const { return m_dataType; }
    const std::string& GetDefaultValue() const { return m_defaultValue; }
    const std::string& GetRefLookup() const { return m_refLookup; }
    int64_t GetLength() const { return m_length; }
    bool IsSystem() const { return m_isSystem; }

private:
    friend class CMetaDictionary;
    std::string m_internalName, m_field, m_dataType, m_defaultValue, m_refLookup;
    int64_t m_length = 0;
    bool m_isSystem = false;
};

class CMetaClass {
public:
    virtual ~CMetaClass() = default;
    const CMetaElement& GetElement() const { return m_element; }
    const std::string& GetInternalName() const { return m_element.internalName; }
    const std::string& GetTableName() const { return m_tableName; }
    const std::string& GetHistoryTableName() const { return m_historyTableName; }
    const std::vector<std::string>& GetPropertySets() const { return m_propertySets; }
    const std::vector<std::string>& GetConcepts() const { return m_concepts; }
    const std::vector<std::string>& GetBehaviors() const { return m_behaviors; }
    // Every property of the current table: those of the concepts, then of the
    // property sets, then the class's own; a later duplicate name is dropped.
    const std::vector<std::shared_ptr<CMetaProperty>>& GetProperties() const { return m_properties; }
    // A property by name (no case), or null.
    std::shared_ptr<CMetaProperty> FindProperty(const std::string& name) const;
    bool IsLink() const { return m_element.kind == MetaKindLink; }

protected:
    friend class CMetaDictionary;
    CMetaElement m_element;
    std::string m_tableName, m_historyTableName;
    std::vector<std::string> m_propertySets, m_concepts, m_behaviors;
    std::vector<std::shared_ptr<CMetaProperty>> m_properties;
    std::unordered_map<std::string, std::shared_ptr<CMetaProperty>> m_byName;  // lower-case name
};

class CMetaLink : public CMetaClass {
public:
    const std::string& GetRoleA() const { return m_roleA; }
    const std::string& GetRoleB() const { return m_roleB; }
    const std::string& GetRoleAName() const { return m_roleAName; }
    const std::string& GetRoleBName() const { return m_roleBName; }

private:
    friend class CMetaDictionary;
    std::string m_roleA, m_roleB, m_roleAName, m_roleBName;
};

// The table of a class or link, as the field dictionary asks for it.
class CTableDescriptor {
public:
    const std::string& GetElementName() const { return m_elementName; }
    const std::string& GetTableName() const { return m_tableName; }

private:
    friend class CMetaDictionary;
    std::string m_elementName, m_tableName;
};

using CMetaFieldDict = std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>;

class CMetaDictionary {
public:
    // One stored row of "meta_element".
    struct Row {
        std::string metaType;
        std::string internalName;
        int64_t ownerType = 0;
        std::string document;  // the element's JSON document
    };

    CMetaDictionary();
    ~CMetaDictionary();
    CMetaDictionary(const CMetaDictionary&) = delete;
    CMetaDictionary& operator=(const CMetaDictionary&) = delete;

    // Reads the released rows of "meta_element" on the connection and replaces
    // the dictionary's content; throws CKELException when a row cannot be read.
    void Load(const std::shared_ptr<CDBConnection>& configConnection);
    // Replaces the content with these rows; of several rows of one element the
    // one of the largest owner type wins. A malformed document throws
    // CKELException naming the element, and the earlier content stays.
    void LoadRows(const std::vector<Row>& rows);
    // Reloads from the connection last given to Load (the identifier names the
    // refresh in the log).
    void SyncMeta(const std::string& syncId);

    // A class (a link is a class too); throws CKELException
    // (KELCode::MetaNotFound) when the dictionary has none of that name.
    std::shared_ptr<CMetaClass> QueryClass(const std::string& name) const;
    std::shared_ptr<CMetaLink> QueryLink(const std::string& name) const;
    std::vector<std::shared_ptr<CMetaClass>> QueryClassesOfConcept(const std::string& conceptName) const;
    // Any element by name, or null.
    std::shared_ptr<CMetaElement> QueryElement(const std::string& name) const;
    // The table of a class or link; throws like QueryClass.
    std::shared_ptr<CTableDescriptor> QueryTableDescriptor(const std::string& name) const;
    // Lower-case property name -> property, for the table's class or link.
    CMetaFieldDict GetTableFieldDict(const std::shared_ptr<CTableDescriptor>& descriptor) const;
    // Whether the class or link lists the behaviour (no case).
    bool QueryIsSupportBehaviorOfElement(const std::string& element, const std::string& behavior) const;
    // Whether the class or link carries the concept; fails for an unknown element.
    CKELStatus QueryConceptOfElement(const std::string& element, const std::string& conceptName, bool& has) const;
    // The items of a lookup (internal names, in order); empty for an unknown lookup.
    std::vector<std::string> QueryLookupItems(const std::string& lookup) const;

    size_t GetElementCount() const;

private:
    struct Content;
    std::shared_ptr<const Content> Snapshot() const;
    mutable std::shared_mutex m_mutex;
    std::shared_ptr<const Content> m_content;
    std::shared_ptr<CDBConnection> m_connection;
};
