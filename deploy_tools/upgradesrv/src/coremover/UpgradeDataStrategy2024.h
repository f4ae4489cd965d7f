#pragma once
// Migrates the business data of the version folder: every class of "data/class",
// then every link of "data/link", one element at a time, each committed on
// its own (CMappingFolderRun). Run again, it leaves migrated elements as they
// are.
#include "UpgradeStrategy.h"

class CUpgradeDataStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeDataStrategy2024() = default;
    ~CUpgradeDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
