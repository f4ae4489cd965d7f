#pragma once
// Copies the documents of the version's "document/class" mapping files with
// their revisions and iterations: every file's current rows, then every
// file's snapshot rows (CDocumentFolderRun). Run again, it leaves classes
// whose middle tables hold rows as they are.
#include "UpgradeStrategy.h"

class CUpgradeDocumentStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeDocumentStrategy2024() = default;
    ~CUpgradeDocumentStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
