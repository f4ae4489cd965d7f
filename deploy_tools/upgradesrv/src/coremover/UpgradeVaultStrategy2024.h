#pragma once
// The vault step: maps the 2024 vaults onto the vault-service instances of
// their names ("U_VAULT": vault -> instance; "U_VAULT_PATH": one row per path
// of every virtual disk of a mapped instance, for the first vault mapped to
// it), migrates every file class of "vault/class" (current, then history
// data, file by file), then restores the compressed vault files
// (CUpgradeVaultMgr2024).
//
// Each mapping table is filled only while it is empty, both in one
// transaction of the handler context; when both hold rows no service is asked.
// Vaults without an instance and folders no disk offers are not reported here
// (the vault check does that): they get no rows. The version's database
// scripts create both tables.
#include "UpgradeStrategy.h"

#include <string>

class CUpgradeVaultStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeVaultStrategy2024() = default;
    CUpgradeVaultStrategy2024(const CUpgradeVaultStrategy2024& other) = default;
    ~CUpgradeVaultStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

private:
    void UpgradeVault(CHandlerContext& handlerContext, CMigrationState& migrationState);
    // True when the table holds at least one row.
    bool IsUpgraded(CHandlerContext& handlerContext, const std::string& table);
};
