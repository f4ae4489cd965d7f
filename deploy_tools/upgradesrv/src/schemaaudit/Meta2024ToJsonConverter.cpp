#include "Meta2024ToJsonConverter.h"

#include "MetaBehavior2024.h"
#include "MetaClass2024.h"
#include "MetaLink2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024.h"
#include "ResultObject.h"

void CMeta2024ToJsonConverter::ConversionBehavior2024ToJson(const CMetaBehavior2024& behavior,
                                                            std::shared_ptr<CJsonObject>& json)
{
    CJsonObject& target = ResultObject(json);
    target.SetStringValue("internal_name", behavior.GetInternalName());
    target.SetStringValue("display_name", behavior.GetDisplayName());
}

void CMeta2024ToJsonConverter::ConversionClass2024ToJson(const CMetaClass2024& metaClass,
                                                         std::shared_ptr<CJsonObject>& json)
{
    CJsonObject& target = ResultObject(json);
    target.SetStringValue("internal_name", metaClass.GetInternalName());
    target.SetStringValue("display_name", metaClass.GetDisplayName());
    target.SetUInt32Value("class_id", metaClass.GetClassId());
    target.SetStringValue("table_name", metaClass.GetTableName());
}

void CMeta2024ToJsonConverter::ConversionLink2024ToJson(const CMetaLink2024& link, std::shared_ptr<CJsonObject>& json)
{
    ConversionClass2024ToJson(link, json);
}

void CMeta2024ToJsonConverter::ConversionMethod2024ToJson(const CMetaMethod2024& method,
                                                          std::shared_ptr<CJsonObject>& json)
{
    CJsonObject& target = ResultObject(json);
    target.SetStringValue("internal_name", method.GetInternalName());
    target.SetStringValue("display_name", method.GetDisplayName());
}

void CMeta2024ToJsonConverter::ConversionProperty2024ToJson(const CMetaProperty2024& property,
                                                            std::shared_ptr<CJsonObject>& json)
{
    CJsonObject& target = ResultObject(json);
    std::string maxValue;
    std::string minValue;
    property.GetMaxMinValue(maxValue, minValue);
    target.SetStringValue("internal_name", property.GetInternalName());
    target.SetStringValue("display_name", property.GetDisplayName());
    target.SetStringValue("field", property.GetField());
    target.SetStringValue("type", property.GetType());
    target.SetUInt32Value("length", property.GetLength());
    target.SetStringValue("default_value", property.GetDefaultValue());
    target.SetUInt32Value("precision", property.GetPrecision());
    target.SetStringValue("max", maxValue);
    target.SetStringValue("min", minValue);
    target.SetStringValue("lookup_internal_name", property.GetLookupClass());
}
