#pragma once
// The gate in front of the vault step: fails the step when a 2024 vault has no
// vault-service instance of its name (0xA4C0002B, "vault instance not found")
// or, when every vault has one, an instance does not offer a folder its 2024
// vault used (0xA4C00049, "vault instance path not found"). The names are in
// the records CVaultHelper2024::CheckVault writes. Writes nothing and sets no
// result.
#include "UpgradeStrategy.h"

class CCheckVaultStrategy2024 : public CUpgradeStrategy {
public:
    CCheckVaultStrategy2024() = default;
    ~CCheckVaultStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
