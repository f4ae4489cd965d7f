#pragma once
// Migrates the history of the business data of the version folder: the
// history of every class of "data/class", then of every link of "data/link",
// one element at a time, each committed on its own (CUpgradeHDataMgr2024);
// then fills the owners of the migrated snapshots of the 2024 classes "BOM"
// and "Snapshot". It joins the middle tables of the data step, so it runs
// after it. Run again, it leaves migrated elements and filled owners as they
// are.
#include "UpgradeStrategy.h"

class CUpgradeHDataStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeHDataStrategy2024() = default;
    ~CUpgradeHDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
