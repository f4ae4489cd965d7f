/*
 * Adds a default task category to migrated projects and project templates through
 * CPrjSettingSupplement. Invoke checks the template migration first and then whether u_pmproject
 * exists. It then runs the project pass, when allowed, before the template pass, both in one
 * transaction.
 */
#include "PrjUpgradeWorkflowSettingStrategy2024.h"

#include "PlatformCall.h"
#include "PrjSettingSupplement.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"

#include "kel/context.h"

namespace {

const CStrategyRegistration<CPrjUpgradeWorkflowSettingStrategy2024> s_registration(
    "CPrjUpgradeWorkflowSettingStrategy2024");

const char* const kFunction = "CPrjUpgradeWorkflowSettingStrategy2024::Invoke";

}  // namespace

CPrjUpgradeWorkflowSettingStrategy2024::~CPrjUpgradeWorkflowSettingStrategy2024() = default;

void CPrjUpgradeWorkflowSettingStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::shared_ptr<CDBConnection> target = handlerContext.GetDatabaseConnection();
    // When TemplatesMigrated reports false the step ends here, so projects get nothing either,
    // even if u_pmproject is present.
    if (!prj->TemplatesMigrated(target, kFunction)) return;
    const bool projects = prj->MiddleTableExists(
        target, "u_pmproject", kFunction, "the default task category of projects is skipped. fromClass:PMProject");
    // A failure in the template pass also undoes the project pass.
    CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
        if (projects) SupplementProjectCategory(handlerContext, migrationState);
        SupplementProjectTemplateCategory(handlerContext, migrationState);
    });
}

// The migration state is unused; the two passes differ only in the CPrjSettingSupplement kind they
// hand to Run.
void CPrjUpgradeWorkflowSettingStrategy2024::SupplementProjectCategory(CHandlerContext& handlerContext,
                                                                       CMigrationState&)
{
    CPrjSettingSupplement::Run(handlerContext, CPrjSettingSupplement::kProjectCategory);
}

void CPrjUpgradeWorkflowSettingStrategy2024::SupplementProjectTemplateCategory(CHandlerContext& handlerContext,
                                                                               CMigrationState&)
{
    CPrjSettingSupplement::Run(handlerContext, CPrjSettingSupplement::kProjectTemplateCategory);
}
