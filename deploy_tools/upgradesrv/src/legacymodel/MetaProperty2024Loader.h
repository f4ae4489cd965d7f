#pragma once
// Turns one "Property" element of a class, link or behaviour file into a property.
#include <cstdint>
#include <memory>
#include <string>

class CXmlNode;
class CMetaProperty2024;

class CMetaProperty2024Loader {
public:
    // Names and column from the element's attributes, type and limits from its
    // "DataType" child, enumeration values from its "EnumValues" child.
    static std::shared_ptr<CMetaProperty2024> Load(const CXmlNode& element);
    static void LoadPropertyDataType(const CXmlNode& element, CMetaProperty2024& property);
    static void LoadEnumValues(const CXmlNode& element, CMetaProperty2024& property);
    // Data-type code to type name; an unsupported code throws InvalidData.
    static std::string ConvertDataType(int32_t code);
};
