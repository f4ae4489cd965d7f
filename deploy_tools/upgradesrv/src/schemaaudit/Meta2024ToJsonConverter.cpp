/*
 * Builds the JSON forms of 2024 metadata elements. Every conversion starts with the shared name
 * writer, which resolves the target through ResultObject and writes the two name members. Each
 * conversion then adds its own members to the object that the writer hands back. Links go through
 * the class conversion, so a link form carries exactly the members of a class form.
 */
#include "Meta2024ToJsonConverter.h"

#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "ResultObject.h"

namespace {

// "internal_name" and "display_name", the first two members of every form.
template <typename Element>
CJsonObject& WriteNames(const Element& element, std::shared_ptr<CJsonObject>& json)
{
    // ResultObject puts a new object in an empty pointer, so every conversion accepts one.
    // Returning the reference lets each caller keep writing to the same object without looking it
    // up again.
    CJsonObject& target = ResultObject(json);
    target.SetStringValue("internal_name", element.GetInternalName());
    target.SetStringValue("display_name", element.GetDisplayName());
    return target;
}

}  // namespace

void CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(const CMetaBehavior2024& behavior,
                                                            std::shared_ptr<CJsonObject>& json)
{
    WriteNames(behavior, json);
}

void CMeta2024ToJsonConverter::ConversionClass2024ToJson(const CMetaClass2024& metaClass,
                                                         std::shared_ptr<CJsonObject>& json)
{
    CJsonObject& target = WriteNames(metaClass, json);
    target.SetUInt32Value("class_id", metaClass.GetClassId());
    target.SetStringValue("table_name", metaClass.GetTableName());
}

void CMeta2024ToJsonConverter::ConversionLink2024ToJson(const CMetaLink2024& link, std::shared_ptr<CJsonObject>& json)
{
    // The link is passed where a CMetaClass2024 is expected, so only the class members are written
    // for it.
    ConversionClass2024ToJson(link, json);
}

void CMeta2024ToJsonConverter::ConversionMethod2024ToJson(const CMetaMethod2024& method,
                                                          std::shared_ptr<CJsonObject>& json)
{
    WriteNames(method, json);
}

void CMeta2024ToJsonConverter::ConversionProperty2024ToJson(const CMetaProperty2024& property,
                                                            std::shared_ptr<CJsonObject>& json)
{
    // Max and min come from one call that fills both strings, so they are read up front. Both are
    // written even when the call leaves them empty.
    std::string maxValue;
    std::string minValue;
    property.GetMaxMinValue(maxValue, minValue);
    CJsonObject& target = WriteNames(property, json);
    target.SetStringValue("field", property.GetField());
    target.SetStringValue("type", property.GetType());
    target.SetUInt32Value("length", property.GetLength());
    target.SetStringValue("default_value", property.GetDefaultValue());
    target.SetUInt32Value("precision", property.GetPrecision());
    target.SetStringValue("max", maxValue);
    target.SetStringValue("min", minValue);
    target.SetStringValue("lookup_internal_name", property.GetLookupClass());
}
