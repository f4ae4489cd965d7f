/*
 * Registers the base-data strategy under its class name and runs it as a mapping-folder migration
 * of the "basedata" area.
 */
#include "UpgradeBaseDataStrategy2024.h"

#include "MappingFolderRun.h"
#include "StrategyRegistry.h"

namespace {

// Built when the library loads, which makes the class creatable by name.
const CStrategyRegistration<CUpgradeBaseDataStrategy2024> s_registration("CUpgradeBaseDataStrategy2024");

}  // namespace

CUpgradeBaseDataStrategy2024::~CUpgradeBaseDataStrategy2024() = default;

void CUpgradeBaseDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CMappingFolderRun::MigrateArea(handlerContext, migrationState, "basedata", "CUpgradeBaseDataStrategy2024::Invoke");
}
