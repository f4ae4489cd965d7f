/*
 * Defines the method's virtual destructor out of line; nothing else is here.
 */
#include "MetaMethod2024.h"

CMetaMethod2024::~CMetaMethod2024() = default;
