/*
 * Renders a class id as the signed decimal its column stores.
 */
#include "ClassIdSql.h"

std::string ClassIdSql(uint32_t classId)
{
    return std::to_string(static_cast<int32_t>(classId));
}
