#pragma once
// The hours of the migrated work reports: a work report whose 2024 workload
// (through the workload middle table "U_pmworkload", written by an earlier
// step) counts in days gets work_hours = days * 8; the others keep theirs.
// Without the middle table nothing happens but an "infomsg" record naming
// it. One statement, outside any
// transaction of the strategy; run again it writes the same hours.
#include "UpgradeStrategy.h"

class CPrjUpgradeWorkloadStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeWorkloadStrategy2024() = default;
    ~CPrjUpgradeWorkloadStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
