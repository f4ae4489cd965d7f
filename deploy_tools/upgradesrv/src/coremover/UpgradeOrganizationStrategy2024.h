#pragma once
// Gives every department a parent: each department that is no child in a
// "department_to_child" link (the tops of the 2024 organisation trees) is
// linked under the root department "VORN PLM" (CRootDepartment), in one
// transaction of the handler context. Without a root department nothing is
// written and the step ends normally. Run again, it finds every department
// linked already.
#include "UpgradeStrategy.h"

class CUpgradeOrganizationStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeOrganizationStrategy2024() = default;
    ~CUpgradeOrganizationStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
