// The strategy registry and the export the strategy factory resolves by name,
// reached the way the framework reaches it: through dlopen and dlsym.
#include "StrategyRegistry.h"

#include "testsupport/Process.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <atomic>
#include <memory>
#include <sstream>
#include <string>

namespace {

std::atomic<int> g_alive{0};

// A strategy class that only this test program registers.
class CRegistryProbeStrategy2024 : public CUpgradeStrategy {
public:
    CRegistryProbeStrategy2024() { ++g_alive; }
    ~CRegistryProbeStrategy2024() override { --g_alive; }
    void Invoke(CHandlerContext&, CMigrationState&) override {}
    std::string marker = "probe";
};

class CRegistryOtherStrategy2024 : public CUpgradeStrategy {
public:
    void Invoke(CHandlerContext&, CMigrationState&) override {}
};

// Registered at start-up like the library's own classes; the second entry
// differs only in letter case and must not replace the first.
CStrategyRegistration<CRegistryProbeStrategy2024> s_probe("CRegistryProbeStrategy2024");
CStrategyRegistration<CRegistryOtherStrategy2024> s_duplicate("CREGISTRYPROBESTRATEGY2024");

const std::string kLibrary = std::string(UPGRADE_BINARY_DIR) + "/bin/libcoremover.so";

CreateReflectionClassObjectFunc ResolveExport()
{
    void* handle = dlopen(kLibrary.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(handle, kCreateReflectionClassObjectExport));
}

TEST(StrategyRegistry, ExportIsUnmangledInTheDynamicSymbolTable)
{
    testsupport::RunResult r = testsupport::Run({"nm", "-D", "--defined-only", kLibrary});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string wanted = " T CreateReflectionClassObject";
    bool found = false;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);)
        if (line.size() >= wanted.size() && line.compare(line.size() - wanted.size(), wanted.size(), wanted) == 0)
            found = true;
    EXPECT_TRUE(found) << r.out;
}

TEST(StrategyRegistry, CreatesRegisteredClassByNameInAnyLetterCase)
{
    CreateReflectionClassObjectFunc create = ResolveExport();
    ASSERT_NE(create, nullptr);

    const int before = g_alive;
    std::unique_ptr<CUpgradeStrategy> asWritten(create("CRegistryProbeStrategy2024"));
    std::unique_ptr<CUpgradeStrategy> lower(create("cregistryprobestrategy2024"));
    std::unique_ptr<CUpgradeStrategy> upper(create("CREGISTRYPROBESTRATEGY2024"));
    for (CUpgradeStrategy* s : {asWritten.get(), lower.get(), upper.get()}) {
        ASSERT_NE(s, nullptr);
        // The first registration stays in force for the name in every case.
        auto* probe = dynamic_cast<CRegistryProbeStrategy2024*>(s);
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->marker, "probe");
        EXPECT_TRUE(s->GetClassName().empty());
        EXPECT_EQ(s->GetResult(), nullptr);
    }
    EXPECT_NE(asWritten.get(), lower.get());
    EXPECT_NE(lower.get(), upper.get());
    EXPECT_EQ(g_alive, before + 3);

    // Destroyed through the base pointer: the class's own destructor runs and the
    // other objects stay intact.
    lower.reset();
    EXPECT_EQ(g_alive, before + 2);
    EXPECT_EQ(dynamic_cast<CRegistryProbeStrategy2024*>(upper.get())->marker, "probe");
}

TEST(StrategyRegistry, UnknownNamesGiveNull)
{
    CreateReflectionClassObjectFunc create = ResolveExport();
    ASSERT_NE(create, nullptr);
    for (const std::string name : {"", " CRegistryProbeStrategy2024", "CRegistryProbeStrategy2024 ",
                                   "CRegistryProbeStrategy", "CUpgradeWfMetaStrategy2024"}) {
        SCOPED_TRACE("[" + name + "]");
        std::unique_ptr<CUpgradeStrategy> s(create(name));
        EXPECT_EQ(s, nullptr);
    }
}

TEST(StrategyRegistry, NamesAreKeptLowerCasedByAsciiLettersOnly)
{
    const auto& registry = StrategyRegistry();
    EXPECT_EQ(registry.count("cregistryprobestrategy2024"), 1u);
    EXPECT_EQ(registry.count("CRegistryProbeStrategy2024"), 0u);
    // Bytes other than A to Z are left as they are.
    RegisterReflectionClass("CÄ_Probe-2024", [] { return static_cast<CUpgradeStrategy*>(nullptr); });
    EXPECT_EQ(registry.count("cÄ_probe-2024"), 1u);
}

}  // namespace
