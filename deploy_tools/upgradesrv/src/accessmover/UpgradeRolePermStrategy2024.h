#pragma once
// Migrates the 2024 behaviour security sets into role permission settings
// (CUpgradeBehaSecuSet) and stores them in one transaction of the handler
// context, together with the empty middle table "U_ActorBehaSecuSet" that
// marks the step as done: a run that finds it does nothing. A failure leaves
// neither the marker nor any setting. Needs the class permission rules
// ("U_ClassExpIndexSet") and the roles ("U_role") migrated before it; without
// "U_role" the settings are passed over (logged) and no marker is made.
#include "UpgradeStrategy.h"

class CUpgradeRolePermStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeRolePermStrategy2024() = default;
    CUpgradeRolePermStrategy2024(const CUpgradeRolePermStrategy2024&) = default;
    CUpgradeRolePermStrategy2024& operator=(const CUpgradeRolePermStrategy2024&) = default;
    ~CUpgradeRolePermStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
