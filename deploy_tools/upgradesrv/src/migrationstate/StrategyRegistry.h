#pragma once
// The table of strategy classes of one plug-in library, and the library's
// export "CreateReflectionClassObject" through which the strategy factory
// creates them by name.
//
// A plug-in library includes this header where it registers its classes, one
// static object per class:
//     static CStrategyRegistration<CUpgradeDataStrategy2024> s_reg("CUpgradeDataStrategy2024");
// and thereby has its own table and the export; nothing else is needed. The
// table is local to each library (hidden), also when a plug-in links against
// another plug-in library, so a library's export finds only its own classes.
// CreateReflectionClassObject finds a name in any letter case.
#include <functional>
#include <string>
#include <unordered_map>

#include "UpgradeStrategy.h"
#include "kel/string.h"

#define UPGRADE_PLUGIN_LOCAL __attribute__((visibility("hidden")))

// Makes one new object of a registered class; the caller owns it.
using StrategyCreator = std::function<CUpgradeStrategy*()>;

// Lower-cased class name (ASCII letters only folded) -> creator. Created on
// first use, filled during the library's start-up and only read afterwards.
UPGRADE_PLUGIN_LOCAL inline std::unordered_map<std::string, StrategyCreator>& StrategyRegistry()
{
    static std::unordered_map<std::string, StrategyCreator> registry;
    return registry;
}

UPGRADE_PLUGIN_LOCAL inline std::string StrategyRegistryKey(const std::string& className)
{
    std::string key = className;
    CStringHelper::ToLower(key);
    return key;
}

// Enters the class under its lower-cased name; a name already present keeps its
// first creator and the new one is dropped silently.
UPGRADE_PLUGIN_LOCAL inline void RegisterReflectionClass(const std::string& className, StrategyCreator creator)
{
    StrategyRegistry().emplace(StrategyRegistryKey(className), std::move(creator));
}

// One static object per registered class.
template <class T>
class CStrategyRegistration {
public:
    explicit CStrategyRegistration(const std::string& className)
    {
        RegisterReflectionClass(className, []() -> CUpgradeStrategy* { return new T(); });
    }
};

// The export the strategy factory resolves by name: a new object of the class
// registered under className (letter case ignored), or null when none is. Weak:
// every source of the library that includes this header carries it, the
// linker keeps one.
extern "C" __attribute__((weak, visibility("default"))) CUpgradeStrategy* CreateReflectionClassObject(
    const std::string& className)
{
    const auto& registry = StrategyRegistry();
    const auto it = registry.find(StrategyRegistryKey(className));
    if (it == registry.end()) return nullptr;
    return it->second();
}
