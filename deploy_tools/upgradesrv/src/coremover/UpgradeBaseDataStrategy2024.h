#pragma once
// Migrates the base data of the version folder: every class of "basedata/class",
// then every link of "basedata/link", one element at a time, each committed on
// its own (CMappingFolderRun). Run again, it leaves migrated elements as they
// are.
#include "UpgradeStrategy.h"

class CUpgradeBaseDataStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeBaseDataStrategy2024() = default;
    ~CUpgradeBaseDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
