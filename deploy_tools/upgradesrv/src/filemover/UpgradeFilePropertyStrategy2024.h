#pragma once
// Gives the files under the iterations of the version's "document/class"
// mapping files their iteration's file type and number: current rows, then
// snapshot rows (CDocumentFolderRun). Runs the updates again on every run.
#include "UpgradeStrategy.h"

class CUpgradeFilePropertyStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeFilePropertyStrategy2024() = default;
    ~CUpgradeFilePropertyStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
