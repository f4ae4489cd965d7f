/*
 * Defines the link's destructor out of line; nothing else is implemented here.
 */
#include "MetaLink2024.h"

CMetaLink2024::~CMetaLink2024() = default;
