/*
 * Runs the 2024 vault check through CVaultHelper2024 and turns its report into at most one
 * failure. A non-empty "vaults" array fails the step, and otherwise a "vault_paths" list fails it.
 */
#include "CheckVaultStrategy2024.h"

#include "LoggedFailure.h"
#include "StrategyRegistry.h"
#include "VaultHelper2024.h"

#include "kel/json.h"

namespace {

const CStrategyRegistration<CCheckVaultStrategy2024> s_registration("CCheckVaultStrategy2024");

const char* const kFunction = "CCheckVaultStrategy2024::Invoke";

}  // namespace

CCheckVaultStrategy2024::~CCheckVaultStrategy2024() = default;

void CCheckVaultStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CVaultHelper2024 helper;
    const std::shared_ptr<CJsonObject> report = helper.CheckVault(handlerContext, migrationState);
    // Without a report there is nothing to judge, so the step passes.
    if (!report) return;
    // Only a found array that is also non-empty fails; a missing or empty "vaults" member passes
    // this test.
    const auto [vaultsFound, vaults] = report->GetPropertyStringArrayValue("vaults");
    if (vaultsFound && !vaults.empty())
        FailLogged(kFunction, "vault instance not found", CoreMoverCode::VaultInstanceNotFound);
    // Reached only when no vault failed above, because FailLogged throws and never returns.
    if (TryGetJsonObjectList(*report, "vault_paths").first)
        FailLogged(kFunction, "vault instance path not found", CoreMoverCode::VaultInstancePathNotFound);
}
