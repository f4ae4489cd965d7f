#pragma once
// The people of the project tasks: the 2024 task-person links migrated twice,
// through the version folder's
// "projectmanagement/task_manager/PMTaskPersonLink_manager.json" into the
// middle table "U_PMTaskPersonLink_manager" and through
// ".../PMTaskPersonLink_performer.json" into "U_PMTaskPersonLink_performer"
// (each link migration commits on its own), then, on every run, the owner
// class "project" for every task that has none, in a transaction of its own.
// A failure of the first migration ends the step before the others.
#include "UpgradeStrategy.h"

class CPrjUpgradeTaskManagerStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeTaskManagerStrategy2024() = default;
    ~CPrjUpgradeTaskManagerStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
