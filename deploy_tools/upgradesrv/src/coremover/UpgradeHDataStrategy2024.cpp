/*
 * Runs the history migration of the version folder's data area on one CUpgradeHDataMgr2024. Each
 * class mapping file goes through UpgradeHClass and each link file through UpgradeHLink. Then the
 * owners of the migrated snapshots of "BOM" and "Snapshot" are filled, and that last step is
 * timed.
 */
#include "UpgradeHDataStrategy2024.h"

#include "MappingFolderRun.h"
#include "StrategyRegistry.h"
#include "UpgradeHDataMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"

#include "kel/date.h"

namespace {

const CStrategyRegistration<CUpgradeHDataStrategy2024> s_registration("CUpgradeHDataStrategy2024");

}  // namespace

CUpgradeHDataStrategy2024::~CUpgradeHDataStrategy2024() = default;

void CUpgradeHDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    CUpgradeHDataMgr2024 mgr(handlerContext, migrationState);
    const CMappingFolderRun run("CUpgradeHDataStrategy2024::Invoke");
    run.EachOfArea(
        migrationState, "data", [&](const std::string& file) { mgr.UpgradeHClass(file); },
        [&](const std::string& file) { mgr.UpgradeHLink(file); });

    CDateTimeInterval interval;
    interval.Start();
    // Owners are filled only after every class and link history has been copied, so the snapshot
    // objects they belong to are already in place.
    mgr.UpdateSnapshot("BOM");
    mgr.UpdateSnapshot("Snapshot");
    run.ReportSlow(interval.GetSeconds(), "update bom owner time:");
}
