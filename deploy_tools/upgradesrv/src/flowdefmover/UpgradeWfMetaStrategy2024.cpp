/*
 * Registers this strategy with the strategy registry under its class name; each Invoke runs one
 * workflow-template upgrade and stores the upgrader's result through SetResult.
 */
#include "UpgradeWfMetaStrategy2024.h"

#include "StrategyRegistry.h"
#include "WfTemplateUpgrader.h"

namespace {
const CStrategyRegistration<CUpgradeWfMetaStrategy2024> s_registration("CUpgradeWfMetaStrategy2024");
}  // namespace

CUpgradeWfMetaStrategy2024::~CUpgradeWfMetaStrategy2024() = default;

void CUpgradeWfMetaStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CWfTemplateUpgrader upgrader(handlerContext, migrationState);
    SetResult(upgrader.Invoke());
}
