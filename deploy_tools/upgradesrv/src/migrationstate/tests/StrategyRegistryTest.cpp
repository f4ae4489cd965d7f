// The strategy registry and the export the strategy factory resolves by name,
// reached the way the framework reaches it: through dlopen and dlsym of a
// plug-in library ("upgradefixture") that only includes the registry header.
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

// Strategy classes that only this test program registers, in its own table.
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

// The second entry differs only in letter case and must not replace the first.
CStrategyRegistration<CRegistryProbeStrategy2024> s_probe("CRegistryProbeStrategy2024");
CStrategyRegistration<CRegistryOtherStrategy2024> s_duplicate("CREGISTRYPROBESTRATEGY2024");

const std::string kPlugin = std::string(UPGRADE_BINARY_DIR) + "/bin/libupgradefixture.so";

CreateReflectionClassObjectFunc PluginExport()
{
    void* handle = dlopen(kPlugin.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(handle, nullptr) << dlerror();
    if (handle == nullptr) return nullptr;
    return reinterpret_cast<CreateReflectionClassObjectFunc>(dlsym(handle, kCreateReflectionClassObjectExport));
}

TEST(StrategyRegistry, APluginThatRegistersClassesExportsTheFunctionUnmangled)
{
    testsupport::RunResult r = testsupport::Run({"nm", "-D", "--defined-only", kPlugin});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    bool found = false;
    std::istringstream lines(r.out);
    for (std::string line; std::getline(lines, line);) {
        std::istringstream fields(line);
        std::string address, kind, name;
        fields >> address >> kind >> name;
        if (name == "CreateReflectionClassObject") found = kind == "T" || kind == "W";
        EXPECT_NE(name, "RegisterReflectionClass");  // the table stays inside the library
    }
    EXPECT_TRUE(found) << r.out;
}

TEST(StrategyRegistry, EachLibraryCreatesItsOwnClassesByNameInAnyLetterCase)
{
    CreateReflectionClassObjectFunc plugin = PluginExport();
    ASSERT_NE(plugin, nullptr);
    for (const std::string name : {"CFixtureEchoStrategy", "cfixtureechostrategy", "CFIXTUREWRITEROWSTRATEGY"}) {
        SCOPED_TRACE(name);
        std::unique_ptr<CUpgradeStrategy> s(plugin(name));
        EXPECT_NE(s, nullptr);
    }
    // The plug-in's table does not hold this program's classes, nor this
    // program's table the plug-in's.
    EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(plugin("CRegistryProbeStrategy2024")), nullptr);
    EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(CreateReflectionClassObject("CFixtureEchoStrategy")), nullptr);

    const int before = g_alive;
    std::unique_ptr<CUpgradeStrategy> asWritten(CreateReflectionClassObject("CRegistryProbeStrategy2024"));
    std::unique_ptr<CUpgradeStrategy> lower(CreateReflectionClassObject("cregistryprobestrategy2024"));
    for (CUpgradeStrategy* s : {asWritten.get(), lower.get()}) {
        // The first registration stays in force for the name in every case.
        auto* probe = dynamic_cast<CRegistryProbeStrategy2024*>(s);
        ASSERT_NE(probe, nullptr);
        EXPECT_EQ(probe->marker, "probe");
        EXPECT_TRUE(s->GetClassName().empty());
    }
    EXPECT_NE(asWritten.get(), lower.get());
    EXPECT_EQ(g_alive, before + 2);
    lower.reset();  // destroyed through the base pointer
    EXPECT_EQ(g_alive, before + 1);
}

TEST(StrategyRegistry, UnknownNamesGiveNull)
{
    CreateReflectionClassObjectFunc plugin = PluginExport();
    ASSERT_NE(plugin, nullptr);
    for (const std::string name : {"", " CFixtureEchoStrategy", "CFixtureEchoStrategy ", "CFixtureEcho", "CUpgradeWfMetaStrategy2024"}) {
        SCOPED_TRACE("[" + name + "]");
        EXPECT_EQ(std::unique_ptr<CUpgradeStrategy>(plugin(name)), nullptr);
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
