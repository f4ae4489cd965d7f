/*
 * Migrates the task manager links and then the task performer links. Each set comes from its JSON
 * file under the version folder's projectmanagement/task_manager and goes through
 * CPrjUpgradeDataMgr2024::UpgradeLink into its own middle table. Last, inside a transaction, every
 * task with no owner project class is given the class name 'project'.
 */
#include "PrjUpgradeTaskManagerStrategy2024.h"

#include "PlatformCall.h"
#include "PrjUpgradeDataMgr2024.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"

#include "MigrationState.h"

#include "kel/context.h"

namespace {

const CStrategyRegistration<CPrjUpgradeTaskManagerStrategy2024> s_registration("CPrjUpgradeTaskManagerStrategy2024");

const char* const kFunction = "CPrjUpgradeTaskManagerStrategy2024::Invoke";

}  // namespace

CPrjUpgradeTaskManagerStrategy2024::~CPrjUpgradeTaskManagerStrategy2024() = default;

void CPrjUpgradeTaskManagerStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/projectmanagement/task_manager";
    CPrjUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    mgr.UpgradeLink(folder + "/PMTaskPersonLink_manager.json", "U_PMTaskPersonLink_manager");
    mgr.UpgradeLink(folder + "/PMTaskPersonLink_performer.json", "U_PMTaskPersonLink_performer");

    // Only rows that are still null are touched, so a second run updates none.
    CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
        CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(),
                                   "update t_project_task set owner_project_internal_name =  'project' where "
                                   "owner_project_internal_name  is null");
    });
}
