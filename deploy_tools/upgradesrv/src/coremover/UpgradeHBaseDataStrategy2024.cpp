/*
 * Migrates the base-data history with one CUpgradeHDataMgr2024 shared by the whole run:
 * CMappingFolderRun walks the "basedata" area of the migration state and hands each class mapping
 * file to UpgradeHClass and each link mapping file to UpgradeHLink.
 */
#include "UpgradeHBaseDataStrategy2024.h"

#include "MappingFolderRun.h"
#include "StrategyRegistry.h"
#include "UpgradeHDataMgr2024.h"

namespace {

const CStrategyRegistration<CUpgradeHBaseDataStrategy2024> s_registration("CUpgradeHBaseDataStrategy2024");

}  // namespace

CUpgradeHBaseDataStrategy2024::~CUpgradeHBaseDataStrategy2024() = default;

void CUpgradeHBaseDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CUpgradeHDataMgr2024 mgr(handlerContext, migrationState);
    CMappingFolderRun("CUpgradeHBaseDataStrategy2024::Invoke")
        .EachOfArea(
            migrationState, "basedata", [&](const std::string& file) { mgr.UpgradeHClass(file); },
            [&](const std::string& file) { mgr.UpgradeHLink(file); });
}
