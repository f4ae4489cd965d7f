#pragma once
// The object a conversion or a record-flavour check writes into: the one the
// pointer holds, or a new empty one put there first.
#include "kel/json.h"

#include <memory>

inline CJsonObject& ResultObject(std::shared_ptr<CJsonObject>& json)
{
    if (!json) json = std::make_shared<CJsonObject>();
    return *json;
}
