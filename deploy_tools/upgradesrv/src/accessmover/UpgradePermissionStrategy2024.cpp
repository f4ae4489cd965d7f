/*
 * Runs the workflow permission step through CUpgradeWorkflowPermissionHelper2024 and records how
 * long it took; the static registration lets the strategy registry create it by name.
 */
#include "UpgradePermissionStrategy2024.h"

#include "UpgradeWorkflowPermissionHelper2024.h"

#include "StrategyRegistry.h"

#include "kel/date.h"
#include "kel/log.h"

namespace {

const CStrategyRegistration<CUpgradePermissionStrategy2024> s_registration("CUpgradePermissionStrategy2024");

}  // namespace

CUpgradePermissionStrategy2024::~CUpgradePermissionStrategy2024() = default;

void CUpgradePermissionStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CDateTimeInterval interval;
    // The interval starts before the helper runs, so the logged seconds also cover a run that
    // finds nothing to link and returns early.
    interval.Start();
    CUpgradeWorkflowPermissionHelper2024(handlerContext, migrationState).UpgradeWorkflowPermission();
    CLog::Print(__FILE__, __LINE__, "CUpgradePermissionStrategy2024::Invoke", "tickmsg", KELLogLevel::Error,
                "Upgrade workflow permission. time(second):" + std::to_string(interval.GetSeconds()));
}
