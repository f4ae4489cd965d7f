#include "MetaProperty2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaProperty2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

#include <vector>

using meta2024::AttributeOrEmpty;
using meta2024::ChildElements;
using meta2024::SameName;

std::shared_ptr<CMetaProperty2024> CMetaProperty2024Loader::Load(const CXmlNode& element)
{
    const char* function = "CMetaProperty2024Loader::Load";
    auto property = std::make_shared<CMetaProperty2024>();
    property->SetInternalName(META2024_ATTRIBUTE(function, element, "internalName",
                                                 "property node attribute (internalName) not exists."));
    property->SetDisplayName(META2024_ATTRIBUTE(function, element, "displayname",
                                                "property node attribute (displayname) not exists."));
    property->SetField(META2024_ATTRIBUTE(function, element, "field",
                                          "property node attribute (field) not exists. property:" +
                                              property->GetInternalName()));

    for (const CXmlNode& child : ChildElements(element)) {
        const std::string name = child.GetNodeName();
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
    const std::string subject = property.GetInternalName();
    const std::string typeText = META2024_ATTRIBUTE("CMetaProperty2024Loader::LoadPropertyDataType", element, "type",
                                                    "property data type  node attribute (type) not exists.property:" +
                                                        subject);
    const std::string typeName = ConvertDataType(meta2024::ParseInt32(typeText));
    property.SetType(typeName);
    property.SetDefaultValue(AttributeOrEmpty(element, "defaultval"));
    property.SetMaxMinValue(AttributeOrEmpty(element, "max"), AttributeOrEmpty(element, "min"));
    const std::string length = AttributeOrEmpty(element, "length");
    if (!length.empty()) property.SetLength(meta2024::ParseUInt32(length));
    const std::string precision = AttributeOrEmpty(element, "precision");
    if (!precision.empty()) property.SetPrecision(static_cast<uint16_t>(meta2024::ParseUInt32(precision) & 0xFFFFu));

    if (typeName == "lookup") {
        if (SameName(AttributeOrEmpty(element, "ref_by_value"), "yes")) {
            META2024_FAIL("CMetaProperty2024Loader::LoadPropertyDataType",
                          "Property ref class type is ref by value.property:" + subject, MetaCode2024::InvalidData);
        }
        if (!SameName(AttributeOrEmpty(element, "ref_class_type"), "lookup")) {
            META2024_FAIL("CMetaProperty2024Loader::LoadPropertyDataType",
                          "Property ref class type is not lookup.property:" + subject, MetaCode2024::InvalidData);
        }
        property.SetLookupClass(AttributeOrEmpty(element, "ref_class"));
    }
}

void CMetaProperty2024Loader::LoadEnumValues(const CXmlNode& element, CMetaProperty2024& property)
{
    std::vector<std::string> values;
    for (const CXmlNode& child : ChildElements(element, "VALUE")) values.push_back(child.GetNodeValue());
    if (!values.empty()) property.SetEnumValues(values);
}

std::string CMetaProperty2024Loader::ConvertDataType(int32_t code)
{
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
    case 11: return "lookup";
    case 12: return "int64";
    case 13: return "json_object";
    default: break;
    }
    META2024_FAIL("CMetaProperty2024Loader::ConvertDataType", "Data type not support.type:" + std::to_string(code),
                  MetaCode2024::InvalidData);
}
