/*
 * Migrates the 2024 parts. Invoke loads the 2024 client model once and keeps it for the whole
 * call. It builds the path of part/part.json under the version upgrade folder, then runs the
 * current-row migrator and after it the history-row migrator on that same file.
 */
#include "UpgradePartStrategy2024.h"

#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeHDataMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

namespace {

const CStrategyRegistration<CUpgradePartStrategy2024> s_registration("CUpgradePartStrategy2024");

}  // namespace

CUpgradePartStrategy2024::~CUpgradePartStrategy2024() = default;

void CUpgradePartStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Held for the whole run, so both migrators read one loaded model.
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string mappingFile = migrationState.GetVersionUpgradeCfgPath() + "/part/part.json";
    CUpgradeDataMgr2024(handlerContext, migrationState).UpgradeClass(mappingFile);
    CUpgradeHDataMgr2024(handlerContext, migrationState).UpgradeHClass(mappingFile);
}
