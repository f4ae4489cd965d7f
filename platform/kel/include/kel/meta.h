#pragma once
// The new model's metadata dictionary: classes, links, properties, property
// sets, lookups, behaviours, methods, concepts and domains, loaded from the
// released metadata element rows ("meta_element", state "release") of the
// configuration database. Names are looked up without regard to ASCII case.
//
// Typical use:
//   auto dict = CGlobalContext::Instance().GetMetaDictionary();
//   std::string table = dict->QueryClass("part")->GetTableName();      // throws 0xA4C00050 when unknown
//   auto fields = dict->GetTableFieldDict(dict->QueryTableDescriptor("part"));
//   std::shared_ptr<CMetaLookup> lookup;
//   if (dict->QueryRefClassOfProperty("part_source_type", lookup).Succeeded())
//       std::string item = lookup->GetLookupValueInternalName("zh-cn", "自制");
//
// A class, link or element the dictionary does not know throws CKELException
// (0xA4C00050 for a class or element, 0xA4C00051 for a link); nothing hands back
// an empty pointer for an unknown name. A loaded dictionary is read-only and
// may be read from any thread; SyncMeta replaces its content whole.
#include "kel/exception.h"

#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

class CDBConnection;

namespace KELCode {
// A class (or any element) the dictionary does not know.
constexpr int32_t MetaClassNotExist = static_cast<int32_t>(0xA4C00050);
// A link the dictionary does not know.
constexpr int32_t MetaLinkNotExist = static_cast<int32_t>(0xA4C00051);
// A property that refers to no lookup the dictionary knows.
constexpr int32_t MetaRefLookupNotExist = static_cast<int32_t>(0xA4C00052);
// A property a class or link does not have.
constexpr int32_t MetaPropertyNotExist = static_cast<int32_t>(0xA4C00055);
// A stored metadata document that cannot be read, or metadata naming a table
// or column that is not a plain identifier.
constexpr int32_t MetaCorrupt = static_cast<int32_t>(0xA4C00204);
}  // namespace KELCode

// Element kinds; GetType of an element.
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
class CMetaElement {
public:
    virtual ~CMetaElement();
    // The kind (1 class, 2 link, ...; MetaElementKind).
    int32_t GetType() const { return m_kind; }
    const std::string& GetMetaType() const { return m_metaType; }  // "class", "link", ...
    const std::string& GetInternalName() const { return m_internalName; }
    const std::string& GetVisibility() const { return m_visibility; }
    int64_t GetOwnerType() const { return m_ownerType; }
    // The display name in the language (letter case of the language ignored);
    // "" when the element has none in it.
    std::string GetDisplayName(const std::string& language) const;

protected:
    friend class CMetaDictionary;
    int32_t m_kind = MetaKindUnknown;
    std::string m_metaType, m_internalName, m_visibility;
    int64_t m_ownerType = 0;
    std::map<std::string, std::string> m_displayName;  // lower-case language -> text
};

class CMetaProperty {
public:
    const std::string& GetInternalName() const { return m_internalName; }
    // The column of the property (its internal name when the document gives none).
    const std::string& GetField() const { return m_field; }
    // The data-type name ("string", "int64", "lookup", "primary_key", ...).
    const std::string& GetType() const { return m_dataType; }
    const std::string& GetDefaultValue() const { return m_defaultValue; }
    // The lookup a "lookup" property takes its values from.
    const std::string& GetRefLookup() const { return m_refLookup; }
    int64_t GetLength() const { return m_length; }
    bool IsSystem() const { return m_isSystem; }
    bool IsLookupProperty() const;
    std::string GetDisplayName(const std::string& language) const;

private:
    friend class CMetaDictionary;
    std::string m_internalName, m_field, m_dataType, m_defaultValue, m_refLookup;
    int64_t m_length = 0;
    bool m_isSystem = false;
    std::map<std::string, std::string> m_displayName;
};

class CMetaLookup : public CMetaElement {
public:
    // The internal names of the values, in order.
    const std::vector<std::string>& GetLookupValues() const { return m_values; }
    // The text of value `value` in the language: its display name, or its
    // internal name when it has none in that language; a value the lookup does
    // not hold comes back as it is.
    std::string GetLookupValue(const std::string& language, const std::string& value) const;
    // The internal name of the value whose display name in the language is
    // `text`, failing that of the value whose internal name is `text`; "" when none.
    std::string GetLookupValueInternalName(const std::string& language, const std::string& text) const;

private:
    friend class CMetaDictionary;
    std::vector<std::string> m_values;
    std::vector<std::map<std::string, std::string>> m_valueDisplayNames;  // per value
};

using CMetaPropertyList = std::vector<std::shared_ptr<CMetaProperty>>;

class CMetaClass : public CMetaElement {
public:
    const std::string& GetTableName() const { return m_tableName; }
    const std::string& GetHistoryTableName() const { return m_historyTableName; }
    const std::vector<std::string>& GetPropertySets() const { return m_propertySets; }
    const std::vector<std::string>& GetConcepts() const { return m_concepts; }
    // Its own behaviours, then those of its concepts.
    const std::vector<std::string>& GetBehaviors() const { return m_behaviors; }
    // Every property of the current table: those of the concepts (their property
    // sets, then their own), then of the property sets, then the class's own; a
    // later duplicate name is dropped.
    const CMetaPropertyList& GetProperties() const { return m_properties; }
    // The properties of the history table, collected the same way from the
    // history property sets and history properties; the current table's when
    // the class and its concepts name none.
    const CMetaPropertyList& GetHistoryProperties() const { return m_historyProperties; }
    // A property of the current table by name (no case), or null.
    std::shared_ptr<CMetaProperty> FindProperty(const std::string& name) const;
    bool IsLink() const { return m_kind == MetaKindLink; }

protected:
    friend class CMetaDictionary;
    std::string m_tableName, m_historyTableName;
    std::vector<std::string> m_propertySets, m_concepts, m_behaviors;
    CMetaPropertyList m_properties, m_historyProperties;
    std::unordered_map<std::string, std::shared_ptr<CMetaProperty>> m_byName;  // lower-case name
};

// A link: a class whose objects join an object in role A to one in role B.
class CMetaLink : public CMetaClass {
public:
    // The role names ("master_for_revision", ...) of the two ends.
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
    const std::string& GetHistoryTableName() const { return m_historyTableName; }

private:
    friend class CMetaDictionary;
    std::string m_elementName, m_tableName, m_historyTableName;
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
    // CKELException (KELCode::MetaCorrupt) naming the element, and the earlier
    // content stays.
    void LoadRows(const std::vector<Row>& rows);
    // Reloads from the connection last given to Load (the identifier names the
    // refresh in the log).
    void SyncMeta(const std::string& syncId);

    // A class (a link is a class too); throws 0xA4C00050 for an unknown name.
    std::shared_ptr<CMetaClass> QueryClass(const std::string& name) const;
    // A link; throws 0xA4C00051 for a name that is no link.
    std::shared_ptr<CMetaLink> QueryLink(const std::string& name) const;
    // The classes and links that carry the concept, in ascending order of their
    // lower-cased internal names.
    std::vector<std::shared_ptr<CMetaClass>> QueryClassesOfConcept(const std::string& conceptName) const;
    // Any element by name: a class or link first, then a property, property
    // set, lookup, behaviour, method, concept, domain. Throws 0xA4C00050 when
    // none has that name. A class or link comes back as its CMetaClass.
    std::shared_ptr<CMetaElement> QueryElement(const std::string& name) const;
    // A lookup element by name; throws 0xA4C00050 when unknown.
    std::shared_ptr<CMetaLookup> QueryLookup(const std::string& name) const;
    // The table of a class or link; throws like QueryClass.
    std::shared_ptr<CTableDescriptor> QueryTableDescriptor(const std::string& name) const;
    // Lower-case property name -> property, for the table's class or link.
    CMetaFieldDict GetTableFieldDict(const std::shared_ptr<CTableDescriptor>& descriptor) const;
    // One property of the table's class or link (no case); a failed status
    // (KELCode::MetaPropertyNotExist) and an empty pointer when it has none.
    CKELStatus GetTableField(const std::shared_ptr<CTableDescriptor>& descriptor, const std::string& name,
                             std::shared_ptr<CMetaProperty>& property) const;
    // Whether the class or link lists the behaviour (itself or through a
    // concept); false for an unknown element.
    bool QueryIsSupportBehaviorOfElement(const std::string& element, const std::string& behavior) const;
    // Whether the class or link carries the concept; a failed status
    // (0xA4C00050) for an unknown element, `has` false then.
    CKELStatus QueryConceptOfElement(const std::string& element, const std::string& conceptName, bool& has) const;
    // The lookup that the property refers to: the stored property element of
    // that name, failing that the first property of that name in a property
    // set, then in a class (name order). A failed status (0xA4C00052) and an
    // empty pointer when there is no such property or it refers to no known lookup.
    [[nodiscard]] CKELStatus QueryRefClassOfProperty(const std::string& property,
                                                     std::shared_ptr<CMetaLookup>& lookup) const;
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

// The documentation part of the model.
class CDocumentationMetaHelper {
public:
    // The revision link of a documentation class: the link "<class>_to_revision"
    // from the master (role A) to its revisions. Throws 0xA4C00051 when the
    // dictionary has no such link.
    std::shared_ptr<CMetaLink> GetMetaMascmp(const std::string& documentClass) const;
};
