/*
 * Migrates the 2024 template-task person links in one call to CPrjUpgradeDataMgr2024::UpgradeLink.
 * The links come from the version folder's PMTplTaskPersonLink.json and go into
 * U_PMTplTaskPersonLink; the strategy adds no transaction or check of its own.
 */
#include "PrjUpgradeTemplateTaskManagerStrategy2024.h"

#include "PrjUpgradeDataMgr2024.h"
#include "StrategyRegistry.h"

#include "MigrationState.h"

namespace {

const CStrategyRegistration<CPrjUpgradeTemplateTaskManagerStrategy2024> s_registration(
    "CPrjUpgradeTemplateTaskManagerStrategy2024");

}  // namespace

CPrjUpgradeTemplateTaskManagerStrategy2024::~CPrjUpgradeTemplateTaskManagerStrategy2024() = default;

void CPrjUpgradeTemplateTaskManagerStrategy2024::Invoke(CHandlerContext& handlerContext,
                                                        CMigrationState& migrationState)
{
    CPrjUpgradeDataMgr2024(handlerContext, migrationState)
        .UpgradeLink(migrationState.GetVersionUpgradeCfgPath() +
                         "/projectmanagement/template_task_performer/PMTplTaskPersonLink.json",
                     "U_PMTplTaskPersonLink");
}
