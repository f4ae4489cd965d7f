#pragma once
// The JSON form of one element of the 2024 metadata model, as the metadata
// check writes it into its results (and its report reads it back). Each
// conversion writes its members, in a fixed order and every one of them even
// when empty, into the object the pointer holds, replacing members of the same
// name and leaving the others; an empty pointer first gets a new empty object.
// Nothing is checked or thrown here: errors of the model pass through.
#include <memory>

class CJsonObject;
class CMetaBehavior2024;
class CMetaClass2024;
class CMetaLink2024;
class CMetaMethod2024;
class CMetaProperty2024;

class CMeta2024ToJsonConverter {
public:
    // "internal_name", "display_name".
    static void ConversionBehavior2024ToJson(const CMetaBehavior2024& behavior, std::shared_ptr<CJsonObject>& json);
    // "internal_name", "display_name", "class_id" (unsigned), "table_name".
    static void ConversionClass2024ToJson(const CMetaClass2024& metaClass, std::shared_ptr<CJsonObject>& json);
    // As a class: roles and role classes are not written.
    static void ConversionLink2024ToJson(const CMetaLink2024& link, std::shared_ptr<CJsonObject>& json);
    // "internal_name", "display_name".
    static void ConversionMethod2024ToJson(const CMetaMethod2024& method, std::shared_ptr<CJsonObject>& json);
    // "internal_name", "display_name", "field", "type", "length", "default_value",
    // "precision" (widened to 32 bits), "max", "min", "lookup_internal_name"
    // (empty for a property that is no lookup).
    static void ConversionProperty2024ToJson(const CMetaProperty2024& property, std::shared_ptr<CJsonObject>& json);
};
