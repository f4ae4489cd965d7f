// A tiny package library that the library-manager tests load.
#include <string>

#include "kel/reflection.h"
#include "kel/string.h"

namespace {
class CTestPluginObject : public CEnableReflection {
};
}  // namespace

extern "C" CEnableReflection* CreateReflectionClassObject(const std::string& name)
{
    if (CStringHelper::StringCompare(name, "CTestPluginObject", false) == 0) return new CTestPluginObject();
    return nullptr;
}

extern "C" int KelTestPluginAnswer() { return 42; }
