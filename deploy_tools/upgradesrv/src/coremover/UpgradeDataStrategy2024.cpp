/*
 * Registers the business-data migration strategy under its class name and, when invoked, runs
 * CMappingFolderRun over the version folder's "data" area.
 */
#include "UpgradeDataStrategy2024.h"

#include "MappingFolderRun.h"
#include "StrategyRegistry.h"

namespace {

const CStrategyRegistration<CUpgradeDataStrategy2024> s_registration("CUpgradeDataStrategy2024");

}  // namespace

CUpgradeDataStrategy2024::~CUpgradeDataStrategy2024() = default;

void CUpgradeDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CMappingFolderRun::MigrateArea(handlerContext, migrationState, "data", "CUpgradeDataStrategy2024::Invoke");
}
