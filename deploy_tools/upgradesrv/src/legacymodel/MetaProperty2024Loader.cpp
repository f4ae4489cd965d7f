/*
 * Turns a "Property" element into a property. Load requires the three naming attributes, then
 * passes each "DataType" child to LoadPropertyDataType and each "EnumValues" child to
 * LoadEnumValues; other children are ignored. LoadPropertyDataType maps the numeric type through
 * ConvertDataType, copies the default and limit texts, and parses length and precision when given.
 * For the lookup type it also demands a lookup reference and records its class. Every refusal goes
 * through META2024_FAIL or META2024_REQUIRED with the property's name where known.
 */
#include "MetaProperty2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

#include <vector>

using meta2024::ChildElements;
using meta2024::SameName;

namespace {

// Each enumerator indexes the name array on the next line, and Attributes returns values in array
// order, so the two must stay in the same order.
enum PropertyAttribute { kInternalName, kDisplayName, kField };
const char* const kPropertyAttributes[] = {"internalName", "displayname", "field"};

enum DataTypeAttribute { kType, kDefault, kMax, kMin, kLength, kPrecision };
const char* const kDataTypeAttributes[] = {"type", "defaultval", "max", "min", "length", "precision"};

// Read only for a lookup property.
enum LookupAttribute { kRefByValue, kRefClassType, kRefClass };
const char* const kLookupAttributes[] = {"ref_by_value", "ref_class_type", "ref_class"};

// Code 11 both selects the extra reference check below and maps to "lookup" in ConvertDataType.
constexpr int32_t kLookupType = 11;

}  // namespace

std::shared_ptr<CMetaProperty2024> CMetaProperty2024Loader::Load(const CXmlNode& element)
{
    const char* function = "CMetaProperty2024Loader::Load";
    auto property = std::make_shared<CMetaProperty2024>();
    const meta2024::Attributes<3> attributes(element, kPropertyAttributes);
    property->SetInternalName(std::string(META2024_REQUIRED(function, attributes, kInternalName,
                                                            "property node attribute (internalName) not exists.")));
    property->SetDisplayName(std::string(
        META2024_REQUIRED(function, attributes, kDisplayName, "property node attribute (displayname) not exists.")));
    // The internal name is set first so that this failure text can name the property.
    property->SetField(std::string(META2024_REQUIRED(function, attributes, kField,
                                                     "property node attribute (field) not exists. property:" +
                                                         property->GetInternalName())));

    // Children are read in file order; a second "DataType" overwrites type, default and limits,
    // but keeps an earlier length or precision when its own are empty.
    for (const CXmlNode& child : ChildElements(element)) {
        const std::string_view name = child.GetNodeNameView();
        if (SameName(name, "DataType")) {
            LoadPropertyDataType(child, *property);
        } else if (SameName(name, "EnumValues")) {
            LoadEnumValues(child, *property);
        }
    }
    return property;
}

void CMetaProperty2024Loader::LoadPropertyDataType(const CXmlNode& element, CMetaProperty2024& property)
{
    const char* function = "CMetaProperty2024Loader::LoadPropertyDataType";
    const meta2024::Attributes<6> attributes(element, kDataTypeAttributes);
    const std::string_view typeText = META2024_REQUIRED(
        function, attributes, kType,
        "property data type  node attribute (type) not exists.property:" + property.GetInternalName());
    const int32_t type = meta2024::ParseInt32(typeText);
    // Converted before the lookup check, so an unsupported code fails here whatever the other
    // attributes hold.
    property.SetType(ConvertDataType(type));
    property.SetDefaultValue(std::string(attributes[kDefault]));
    property.SetMaxMinValue(std::string(attributes[kMax]), std::string(attributes[kMin]));
    // Without a length attribute the length stays at its default of 0.
    if (!attributes[kLength].empty()) property.SetLength(meta2024::ParseUInt32(attributes[kLength]));
    if (!attributes[kPrecision].empty()) {
        // Only the low 16 bits are kept. Example: "70000" gives 70000 & 0xFFFF = 4464.
        property.SetPrecision(static_cast<uint16_t>(meta2024::ParseUInt32(attributes[kPrecision]) & 0xFFFFu));
    }

    if (type == kLookupType) {
        const meta2024::Attributes<3> reference(element, kLookupAttributes);
        // A by-value reference is refused before the class type is checked.
        if (SameName(reference[kRefByValue], "yes")) {
            META2024_FAIL(function, "Property ref class type is ref by value.property:" + property.GetInternalName(),
                          MetaCode2024::InvalidData);
        }
        if (!SameName(reference[kRefClassType], "lookup")) {
            META2024_FAIL(function, "Property ref class type is not lookup.property:" + property.GetInternalName(),
                          MetaCode2024::InvalidData);
        }
        // An empty "ref_class" is stored as empty, so the property then reports IsLookupProperty()
        // as false although its type is "lookup".
        property.SetLookupClass(std::string(reference[kRefClass]));
    }
}

void CMetaProperty2024Loader::LoadEnumValues(const CXmlNode& element, CMetaProperty2024& property)
{
    std::vector<std::string> values;
    for (const CXmlNode& child : ChildElements(element, "VALUE")) values.push_back(child.GetNodeValue());
    // An "EnumValues" child with no "VALUE" elements leaves any earlier values in place.
    if (!values.empty()) property.SetEnumValues(values);
}

std::string CMetaProperty2024Loader::ConvertDataType(int32_t code)
{
    // Codes 6 and 10, and any code outside 0 to 13, have no case here and fall through to the
    // failure.
    switch (code) {
    case 0: return "boolean";
    case 1: return "int8";
    case 2: return "int16";
    case 3: return "int32";
    case 4: return "float32";
    case 5: return "float64";
    case 7: return "date";
    case 8: return "datetime";
    case 9: return "string";
    case kLookupType: return "lookup";
    case 12: return "int64";
    case 13: return "json_object";
    default: break;
    }
    META2024_FAIL("CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:" + std::to_string(code),
                  MetaCode2024::InvalidData);
}
