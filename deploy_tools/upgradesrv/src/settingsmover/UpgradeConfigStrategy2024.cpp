/*
 * Runs the configuration step as three helpers in a fixed order: light-file mappings, property-map
 * rules, then match rules. Each helper is built afresh from the same context and state, and an
 * exception from one skips those after it.
 */
#include "UpgradeConfigStrategy2024.h"

#include "StrategyRegistry.h"
#include "UpgradeLightFileMappingHelper.h"
#include "UpgradeMatchRuleHelper.h"
#include "UpgradePropertyMapRuleHelper.h"

namespace {
// A static registration object built with the class name when the program's statics are
// initialised.
const CStrategyRegistration<CUpgradeConfigStrategy2024> s_registration("CUpgradeConfigStrategy2024");
}  // namespace

CUpgradeConfigStrategy2024::CUpgradeConfigStrategy2024() = default;

CUpgradeConfigStrategy2024::CUpgradeConfigStrategy2024(const CUpgradeConfigStrategy2024& other) = default;

CUpgradeConfigStrategy2024& CUpgradeConfigStrategy2024::operator=(const CUpgradeConfigStrategy2024& other) = default;

CUpgradeConfigStrategy2024::~CUpgradeConfigStrategy2024() = default;

void CUpgradeConfigStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CUpgradeLightFileMappingHelper(handlerContext, migrationState).Upgrade();
    CUpgradePropertyMapRuleHelper(handlerContext, migrationState).Upgrade();
    CUpgradeMatchRuleHelper(handlerContext, migrationState).Upgrade();
}
