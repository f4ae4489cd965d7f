#pragma once
// The stored metadata element documents (the JSON of a "meta_element" row's
// "meta" column) as the dictionary reads them. This is the one place that knows
// the document form; the dictionary builds on the decoded records only.
//
// Reading rules: a key matches a member exactly or, failing that, without regard
// to letter case; unknown members are ignored; a missing or null member leaves
// the field empty; NUL bytes are removed from the text before it is read.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kelmeta {

// Language -> text, the language folded to lower case ("zh-CN" and "zh-cn" meet).
using DisplayNames = std::map<std::string, std::string>;

// The common part of every element and of a lookup item.
struct ElementDoc {
    std::string metaType;
    std::string internalName;
    std::string visibility;
    DisplayNames displayName;
};

struct PropertyDoc : ElementDoc {
    std::string field;
    std::string dataType;
    std::string refLookup;
    std::string defaultValue;
    int64_t length = 0;
    bool isSystem = false;
};

struct LookupDoc : ElementDoc {
    std::vector<ElementDoc> items;
};

// Everything one stored document can carry; which fields a kind fills follows
// the kind (class, link, concept, property set, lookup, property, behaviour,
// method, domain).
struct Document : ElementDoc {
    // class, link
    std::string tableName;
    std::string historyTableName;
    std::string roleA, roleAName, roleB, roleBName;  // link
    // class, link, concept
    std::vector<std::string> behaviors;
    std::vector<std::string> concepts;
    std::vector<std::string> propertySets;
    std::vector<std::string> historyPropertySets;
    std::vector<PropertyDoc> properties;
    std::vector<PropertyDoc> historyProperties;
    std::vector<LookupDoc> lookups;  // class, link; a property set's "property_lookups"
    // property set
    std::vector<std::string> propertyNames;  // its "properties": names only
    std::vector<PropertyDoc> propertyDetails;
    // lookup
    std::vector<ElementDoc> items;
    // property
    PropertyDoc property;
};

// Decodes one stored document of the given meta_type. Throws CKELException
// (KELCode::MetaCorrupt) naming the element when the text is not a JSON object.
Document DecodeDocument(const std::string& metaType, const std::string& internalName, std::string text);

}  // namespace kelmeta
