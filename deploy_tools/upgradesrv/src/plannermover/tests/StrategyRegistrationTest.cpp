// The library's export, reached as the strategy factory reaches it: through
// dlopen and dlsym of the built library.
#include "PrjUpgradeCalendarTaskManagerStrategy2024.h"
#include "PrjUpgradeChangeFormStrategy2024.h"
#include "PrjUpgradeDeliverySettingStrategy2024.h"
#include "PrjUpgradeProjectBaseDataStrategy2024.h"
#include "PrjUpgradeProjectManagerStrategy2024.h"
#include "PrjUpgradeReferenceMaterialStrategy2024.h"
#include "PrjUpgradeTaskManagerStrategy2024.h"
#include "PrjUpgradeTeamStrategy2024.h"
#include "PrjUpgradeTemplateTaskManagerStrategy2024.h"
#include "PrjUpgradeWorkflowSettingStrategy2024.h"
#include "PrjUpgradeWorkloadStrategy2024.h"

#include "UpgradeStrategy.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <functional>
#include <memory>
#include <string>

namespace {

// Is reports whether the strategy's dynamic type is T or a class derived from it. dynamic_cast of
// a null pointer yields null, so a create call that returned nothing also fails the check.
template <class T>
bool Is(CUpgradeStrategy* strategy)
{
    return dynamic_cast<T*>(strategy) != nullptr;
}

TEST(PlannermoverRegistration, TheExportCreatesEachStrategyByNameInAnyLetterCase)
{
    // RTLD_NOW resolves every symbol when the library loads, so an unresolved one makes dlopen
    // return null and the ASSERT reports dlerror's text. RTLD_LOCAL keeps the library's symbols
    // out of the global namespace, as a factory load would.
    void* library =
        dlopen((std::string(UPGRADE_BINARY_DIR) + "/bin/libplannermover.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << dlerror();
    // The export is found by its symbol name and cast to the factory's function type. A null
    // result means the built library does not export it.
    auto create = reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(library, kCreateReflectionClassObjectExport));
    ASSERT_NE(create, nullptr);

    // Each case pairs a registered class name with a check of the created object's dynamic type.
    struct Case {
        std::string name;
        std::function<bool(CUpgradeStrategy*)> isClass;
    };
    const Case cases[] = {
        {"CPrjUpgradeCalendarTaskManagerStrategy2024", Is<CPrjUpgradeCalendarTaskManagerStrategy2024>},
        {"CPrjUpgradeChangeFormStrategy2024", Is<CPrjUpgradeChangeFormStrategy2024>},
        {"CPrjUpgradeDeliverySettingStrategy2024", Is<CPrjUpgradeDeliverySettingStrategy2024>},
        {"CPrjUpgradeProjectBaseDataStrategy2024", Is<CPrjUpgradeProjectBaseDataStrategy2024>},
        {"CPrjUpgradeProjectManagerStrategy2024", Is<CPrjUpgradeProjectManagerStrategy2024>},
        {"CPrjUpgradeReferenceMaterialStrategy2024", Is<CPrjUpgradeReferenceMaterialStrategy2024>},
        {"CPrjUpgradeTaskManagerStrategy2024", Is<CPrjUpgradeTaskManagerStrategy2024>},
        {"CPrjUpgradeTeamStrategy2024", Is<CPrjUpgradeTeamStrategy2024>},
        {"CPrjUpgradeTemplateTaskManagerStrategy2024", Is<CPrjUpgradeTemplateTaskManagerStrategy2024>},
        {"CPrjUpgradeWorkflowSettingStrategy2024", Is<CPrjUpgradeWorkflowSettingStrategy2024>},
        {"CPrjUpgradeWorkloadStrategy2024", Is<CPrjUpgradeWorkloadStrategy2024>},
    };
    for (const Case& c : cases) {
        // Each name is tried as written, in all lower case and in all upper case. For example,
        // "CPrjUpgradeTeamStrategy2024" is also tried as "cprjupgradeteamstrategy2024" and
        // "CPRJUPGRADETEAMSTRATEGY2024". The cast to unsigned char keeps negative char values out
        // of tolower and toupper.
        std::string lower = c.name, upper = c.name;
        for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
        for (const std::string& name : {c.name, lower, upper}) {
            SCOPED_TRACE(name);
            // Two calls with one name must give two objects. EXPECT_NE on the unique_ptrs compares
            // their addresses. Each unique_ptr deletes its object at the end of the iteration.
            std::unique_ptr<CUpgradeStrategy> first(create(name));
            std::unique_ptr<CUpgradeStrategy> second(create(name));
            EXPECT_TRUE(c.isClass(first.get()));
            EXPECT_TRUE(c.isClass(second.get()));
            EXPECT_NE(first, second);
        }
        // Near misses must give null: a trailing blank, an extra letter, and the name without its
        // first letter. So apart from letter case, only the exact name matches.
        for (const std::string& name : {c.name + " ", c.name + "X", c.name.substr(1)}) {
            SCOPED_TRACE(name);
            EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(create(name)), nullptr);
        }
    }
    // Another library's class is not this one's.
    EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(create("CUpgradeDataStrategy2024")), nullptr);
    // By this point every created object has been destroyed, so no destructor is left to run from
    // the unloaded library's code.
    dlclose(library);
}

}  // namespace
