#pragma once
// Names the redline markup files under the documents of the version's
// "document/class" mapping files after their document and creator, of file
// type "red": current rows, then snapshot rows (CDocumentFolderRun). Runs
// the updates again on every run.
#include "UpgradeStrategy.h"

class CUpgradeRedlineFilePropertyStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeRedlineFilePropertyStrategy2024() = default;
    ~CUpgradeRedlineFilePropertyStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
