#pragma once
// The library's table of strategy classes by name, and the export through
// which the upgrade framework creates them.
//
// Each strategy class registers itself when the library is loaded:
//     static CStrategyRegistration<CUpgradeDataStrategy2024> s_reg("CUpgradeDataStrategy2024");
// CreateReflectionClassObject then finds it by name in any letter case.
//
// The registry functions bind to this library's own copy even when another
// plug-in library that links against this one carries functions of the same
// names (protected visibility), so every library fills its own table.
#include <functional>
#include <string>
#include <unordered_map>

#include "UpgradeStrategy.h"

#if defined(COREMOVER_LIBRARY)
#define COREMOVER_OWN_SYMBOL __attribute__((visibility("protected")))
#else
#define COREMOVER_OWN_SYMBOL
#endif

// Makes one new object of a registered class; the caller owns it.
using StrategyCreator = std::function<CUpgradeStrategy*()>;

// Lower-cased class name (ASCII letters only folded) -> creator. Created on
// first use, filled during the library's start-up and only read afterwards.
COREMOVER_OWN_SYMBOL std::unordered_map<std::string, StrategyCreator>& StrategyRegistry();

// Enters the class under its lower-cased name; a name already present keeps its
// first creator and the new one is dropped silently.
COREMOVER_OWN_SYMBOL void RegisterReflectionClass(const std::string& className, StrategyCreator creator);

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
// registered under className (letter case ignored), or null when none is.
extern "C" CUpgradeStrategy* CreateReflectionClassObject(const std::string& className);
