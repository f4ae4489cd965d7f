/*
 * Keeps the table from strategy class names to creators and builds objects from it by name, with
 * names lower-cased both on entry and on lookup.
 */
#include "StrategyRegistry.h"

namespace {

std::string LowerAscii(const std::string& text)
{
    std::string lower = text;
    // Only A to Z are folded; every other byte, including non-ASCII letters, keeps its case.
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

}  // namespace

std::unordered_map<std::string, StrategyCreator>& StrategyRegistry()
{
    // Built on first call, so static registration objects in other translation units never find it
    // unconstructed.
    static std::unordered_map<std::string, StrategyCreator> registry;
    return registry;
}

void RegisterReflectionClass(const std::string& className, StrategyCreator creator)
{
    StrategyRegistry().emplace(LowerAscii(className), std::move(creator));
}

extern "C" CUpgradeStrategy* CreateReflectionClassObject(const std::string& className)
{
    const auto& registry = StrategyRegistry();
    const auto it = registry.find(LowerAscii(className));
    if (it == registry.end()) return nullptr;
    return it->second();
}
