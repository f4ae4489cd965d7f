/*
 * Adds a default delivery location template to migrated project templates, but only where the
 * template middle table exists. Invoke asks a project SQL layer made for the context's database
 * type whether templates were migrated; that check logs the absence itself. It then runs
 * CPrjSettingSupplement's delivery location supplement inside one platform transaction.
 */
#include "PrjUpgradeDeliverySettingStrategy2024.h"

#include "PlatformCall.h"
#include "PrjSettingSupplement.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"

#include "kel/context.h"

namespace {

const CStrategyRegistration<CPrjUpgradeDeliverySettingStrategy2024> s_registration(
    "CPrjUpgradeDeliverySettingStrategy2024");

const char* const kFunction = "CPrjUpgradeDeliverySettingStrategy2024::Invoke";

}  // namespace

CPrjUpgradeDeliverySettingStrategy2024::~CPrjUpgradeDeliverySettingStrategy2024() = default;

void CPrjUpgradeDeliverySettingStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // A false answer ends the step with nothing written, since TemplatesMigrated has already
    // recorded why.
    if (!CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())
             ->TemplatesMigrated(handlerContext.GetDatabaseConnection(), kFunction))
        return;
    CPlatformCall::InTransaction(handlerContext, kFunction,
                                 [&] { SupplementDeliveryLocationTemplate(handlerContext, migrationState); });
}

void CPrjUpgradeDeliverySettingStrategy2024::SupplementDeliveryLocationTemplate(CHandlerContext& handlerContext,
                                                                                CMigrationState&)
{
    CPrjSettingSupplement::Run(handlerContext, CPrjSettingSupplement::kDeliveryLocationTemplate);
}
