#pragma once
// Shared by the metadata check tests: the shipped and uploaded metadata folders
// (tests/fixtures/metacheck) loaded once through legacymodel, the JSON text of
// the element forms, and the capture of what the platform logger receives.
#include "MetaDictionary2024.h"
#include "MetaProperty2024.h"
#include "testsupport/KelTest.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

using testsupport::LogCapture;
using testsupport::LogRecord;

inline std::string MetaCheckFolder(const std::string& side)
{
    return std::string(UPGRADE_FIXTURES_DIR) + "/metacheck/" + side;
}

// The dictionary of one folder, loaded at the first call.
inline const CMetaDictionary2024& Loaded(const std::string& side)
{
    static std::map<std::string, std::shared_ptr<CMetaDictionary2024>> dictionaries;
    auto& dictionary = dictionaries[side];
    if (!dictionary) {
        dictionary = std::make_shared<CMetaDictionary2024>();
        dictionary->Load(MetaCheckFolder(side));
    }
    return *dictionary;
}

// The shipped ("original") and uploaded ("client") dictionaries.
inline const CMetaDictionary2024& Shipped() { return Loaded("shipped"); }
inline const CMetaDictionary2024& Uploaded() { return Loaded("uploaded"); }

inline std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The JSON text of a property's form, members in their order.
struct PropertyForm {
    std::string name, display, field, type;
    uint32_t length = 0;
    std::string defaultValue;
    uint32_t precision = 0;
    std::string maxValue, minValue, lookup;

    std::string Json() const
    {
        return "{\"internal_name\":" + Quoted(name) + ",\"display_name\":" + Quoted(display) +
               ",\"field\":" + Quoted(field) + ",\"type\":" + Quoted(type) + ",\"length\":" + std::to_string(length) +
               ",\"default_value\":" + Quoted(defaultValue) + ",\"precision\":" + std::to_string(precision) +
               ",\"max\":" + Quoted(maxValue) + ",\"min\":" + Quoted(minValue) +
               ",\"lookup_internal_name\":" + Quoted(lookup) + "}";
    }
};

// The form of a model property, taken from its getters.
inline PropertyForm FormOf(const CMetaProperty2024& p)
{
    PropertyForm form{p.GetInternalName(), p.GetDisplayName(), p.GetField(), p.GetType(), p.GetLength(),
                      p.GetDefaultValue(), p.GetPrecision(), "", "", p.GetLookupClass()};
    p.GetMaxMinValue(form.maxValue, form.minValue);
    return form;
}

// A difference record.
inline std::string Difference(const std::string& field, const PropertyForm& client, const PropertyForm& original)
{
    return "{\"updated_field\":" + Quoted(field) + ",\"client_property\":" + client.Json() +
           ",\"original_property\":" + original.Json() + "}";
}

// The members of a class or link form, without the braces.
inline std::string ClassMembers(const std::string& name, const std::string& display, uint32_t id,
                                const std::string& table)
{
    return "\"internal_name\":" + Quoted(name) + ",\"display_name\":" + Quoted(display) +
           ",\"class_id\":" + std::to_string(id) + ",\"table_name\":" + Quoted(table);
}

// The members of a behaviour or method form, without the braces.
inline std::string NameMembers(const std::string& name, const std::string& display)
{
    return "\"internal_name\":" + Quoted(name) + ",\"display_name\":" + Quoted(display);
}
