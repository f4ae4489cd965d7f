/*
 * Checks that a strategy starts with empty package and class names and null parameter and result,
 * that names come back exactly as set and carry over to a copy, and that self-assignment changes
 * nothing.
 */
#include "SupportUpgradeHandler.h"
#include "UpgradeStrategy.h"

#include <gtest/gtest.h>

namespace {
class NamedStrategy : public CUpgradeStrategy {
public:
    void Invoke(CHandlerContext&, CMigrationState&) override {}
};
}  // namespace

TEST(UpgradeStrategyNames, KeepTheSpellingTheyWereGivenAndCopyWithTheStrategy)
{
    NamedStrategy s;
    EXPECT_EQ(s.GetPackageName(), "");
    EXPECT_EQ(s.GetClassName(), "");
    EXPECT_EQ(s.GetParameter(), nullptr);
    EXPECT_EQ(s.GetResult(), nullptr);

    s.SetPackageName("coreMover");
    s.SetClassName("CUpgradeBomStrategy2024");
    NamedStrategy copy(s);
    EXPECT_EQ(copy.GetPackageName(), "coreMover");
    EXPECT_EQ(copy.GetClassName(), "CUpgradeBomStrategy2024");

    // Setting a name from itself, and self-assignment, change nothing.
    s.SetClassName(s.GetClassName());
    CUpgradeStrategy& base = s;
    // Assigning through the base reference runs the base class's copy assignment with source and
    // target the same object.
    base = s;
    EXPECT_EQ(s.GetClassName(), "CUpgradeBomStrategy2024");
    EXPECT_EQ(s.GetPackageName(), "coreMover");
}
