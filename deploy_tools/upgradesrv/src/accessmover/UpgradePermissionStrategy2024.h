#pragma once
// Links the migrated workflow objects that ran under dynamic security in the
// 2024 database to the platform's global task role "person_owned_roles"
// (rows of "t_tbac_object_to_task_role"): processes, the activities of such
// processes, and received, dynamically secured work items with their
// performers or delegate as actor. The workflow instance step fills the
// middle tables it reads; before it has run this step does nothing.
//
// Failures are CKELException: no global task role (0xA4C0004E, logged, before
// anything is written), refused statements (the run's rows stay uncommitted).
// Each run ends with the "tickmsg" record of its time.
#include "UpgradeStrategy.h"

class CUpgradePermissionStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradePermissionStrategy2024() = default;
    CUpgradePermissionStrategy2024(const CUpgradePermissionStrategy2024&) = default;
    CUpgradePermissionStrategy2024& operator=(const CUpgradePermissionStrategy2024&) = default;
    ~CUpgradePermissionStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
