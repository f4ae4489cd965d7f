#include "meta_document.h"

#include "kel/log.h"
#include "kel/meta.h"
#include "kel/string.h"

#include <nlohmann/json.hpp>

#include <algorithm>

namespace kelmeta {

namespace {

using nlohmann::json;

std::string Lower(std::string s)
{
    CStringHelper::ToLower(s);
    return s;
}

// A member found by its exact name or, failing that, without regard to letter case.
const json* Member(const json& obj, const char* key)
{
    if (!obj.is_object()) return nullptr;
    if (auto it = obj.find(key); it != obj.end()) return &*it;
    for (auto it = obj.begin(); it != obj.end(); ++it)
        if (CStringHelper::StringCompare(it.key(), key, false) == 0) return &*it;
    return nullptr;
}

std::string Text(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    if (v == nullptr || v->is_null()) return {};
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    return v->dump();
}

int64_t Int(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    if (v != nullptr && v->is_number_integer()) return v->get<int64_t>();
    return 0;
}

bool Bool(const json& obj, const char* key)
{
    const json* v = Member(obj, key);
    return v != nullptr && v->is_boolean() && v->get<bool>();
}

std::vector<std::string> Texts(const json& obj, const char* key)
{
    std::vector<std::string> out;
    const json* v = Member(obj, key);
    if (v == nullptr || !v->is_array()) return out;
    for (const auto& e : *v)
        if (e.is_string()) out.push_back(e.get<std::string>());
    return out;
}

const json& Objects(const json& obj, const char* key)
{
    static const json empty = json::array();
    const json* v = Member(obj, key);
    return (v != nullptr && v->is_array()) ? *v : empty;
}

void ReadElement(const json& obj, ElementDoc& e)
{
    e.metaType = Text(obj, "meta_type");
    e.internalName = Text(obj, "internal_name");
    e.visibility = Text(obj, "visibility");
    if (const json* dn = Member(obj, "display_name"); dn != nullptr && dn->is_object())
        for (auto it = dn->begin(); it != dn->end(); ++it)
            if (it->is_string()) e.displayName[Lower(it.key())] = it->get<std::string>();
}

PropertyDoc ReadProperty(const json& obj)
{
    PropertyDoc p;
    ReadElement(obj, p);
    p.field = Text(obj, "field");
    p.dataType = Text(obj, "data_type");
    p.refLookup = Text(obj, "ref_lookup");
    p.defaultValue = Text(obj, "default_val");
    p.length = Int(obj, "length");
    p.isSystem = Bool(obj, "is_system");
    return p;
}

std::vector<PropertyDoc> Properties(const json& obj, const char* key)
{
    std::vector<PropertyDoc> out;
    for (const auto& p : Objects(obj, key))
        if (p.is_object()) out.push_back(ReadProperty(p));
    return out;
}

std::vector<ElementDoc> Items(const json& obj)
{
    std::vector<ElementDoc> out;
    for (const auto& item : Objects(obj, "items")) {
        if (!item.is_object()) continue;
        ElementDoc e;
        ReadElement(item, e);
        out.push_back(std::move(e));
    }
    return out;
}

std::vector<LookupDoc> Lookups(const json& obj, const char* key)
{
    std::vector<LookupDoc> out;
    for (const auto& l : Objects(obj, key)) {
        if (!l.is_object()) continue;
        LookupDoc lookup;
        ReadElement(l, lookup);
        lookup.items = Items(l);
        out.push_back(std::move(lookup));
    }
    return out;
}

}  // namespace

Document DecodeDocument(const std::string& metaType, const std::string& internalName, std::string text)
{
    // NUL bytes that a stored document may carry are not part of it.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    json obj = json::parse(text, nullptr, false);
    if (obj.is_discarded() || !obj.is_object()) {
        std::string message =
            "metadata element document is not a JSON object. meta_type=" + metaType + " internal_name=" + internalName;
        KEL_LOG_ERROR("CMetaDictionary::LoadRows", message, KELCode::MetaCorrupt);
        throw CKELException(KELCode::MetaCorrupt, message + KELHrText(KELCode::MetaCorrupt));
    }

    Document d;
    ReadElement(obj, d);
    d.metaType = metaType;  // the row's kind decides, whatever the document says
    if (d.internalName.empty()) d.internalName = internalName;

    if (metaType == "class" || metaType == "link" || metaType == "concept") {
        d.tableName = Text(obj, "table_name");
        d.historyTableName = Text(obj, "history_table_name");
        d.roleA = Text(obj, "rolea");
        d.roleAName = Text(obj, "rolea_name");
        d.roleB = Text(obj, "roleb");
        d.roleBName = Text(obj, "roleb_name");
        d.behaviors = Texts(obj, "behaviors");
        d.concepts = Texts(obj, "concepts");
        d.propertySets = Texts(obj, "property_sets");
        d.historyPropertySets = Texts(obj, "history_property_sets");
        d.properties = Properties(obj, "properties");
        d.historyProperties = Properties(obj, "history_properties");
        d.lookups = Lookups(obj, "lookups");
    } else if (metaType == "property_set") {
        d.propertyNames = Texts(obj, "properties");
        d.propertyDetails = Properties(obj, "property_details");
        d.lookups = Lookups(obj, "property_lookups");
    } else if (metaType == "lookup") {
        d.items = Items(obj);
    } else if (metaType == "property") {
        d.property = ReadProperty(obj);
        if (d.property.internalName.empty()) d.property.internalName = d.internalName;
    }
    return d;
}

}  // namespace kelmeta
