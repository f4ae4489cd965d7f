/*
 * Recomputes the work hours of migrated work reports with one layer call, UpdateWorkReportHours,
 * once the workload middle table U_pmworkload is known to exist.
 */
#include "PrjUpgradeWorkloadStrategy2024.h"

#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"

#include "MigrationState.h"

#include "kel/context.h"

namespace {

const CStrategyRegistration<CPrjUpgradeWorkloadStrategy2024> s_registration("CPrjUpgradeWorkloadStrategy2024");

}  // namespace

CPrjUpgradeWorkloadStrategy2024::~CPrjUpgradeWorkloadStrategy2024() = default;

void CPrjUpgradeWorkloadStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    // MiddleTableExists logs the skip message; without the table no statement runs.
    if (!prj->MiddleTableExists(target, "U_pmworkload", "CPrjUpgradeWorkloadStrategy2024::Invoke",
                                "the work hours are skipped. fromClass:PMWorkload"))
        return;
    // The user comes before the database name here, matching the parameter order fromTable,
    // dbUser, dbName, targetTable, middleTable.
    prj->UpdateWorkReportHours(target, "t_pmworkload", migrationState.GetDBUser(), migrationState.GetDBName(),
                               "t_work_report", "U_pmworkload");
}
