/*
 * Defines CEnableReflection's constructor, copy operations and destructor out of line, all
 * defaulted.
 */
#include "kel/reflection.h"

CEnableReflection::CEnableReflection() = default;
CEnableReflection::CEnableReflection(const CEnableReflection&) = default;
CEnableReflection& CEnableReflection::operator=(const CEnableReflection&) = default;
CEnableReflection::~CEnableReflection() = default;
