#pragma once
// Migrates the history of the base data of the version folder: the history of
// every class of "basedata/class", then of every link of "basedata/link", one
// element at a time, each committed on its own (CUpgradeHDataMgr2024). It
// joins the middle tables of the base-data step, so it runs after it. Run
// again, it leaves migrated elements as they are.
#include "UpgradeStrategy.h"

class CUpgradeHBaseDataStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeHBaseDataStrategy2024() = default;
    ~CUpgradeHBaseDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
