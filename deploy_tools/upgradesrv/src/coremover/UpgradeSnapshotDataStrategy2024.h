#pragma once
// Migrates the snapshot classes: every file of the version folder's
// "snapshot" (sorted by name) is a class mapping file, handed to the data
// migrator's UpgradeClass, which copies the class in a transaction of its own
// and leaves a class whose middle table holds rows as it is. Run again, it
// copies only what is missing.
//
// A folder that cannot be listed (a missing one too) writes the "errormsg"
// record "CFileHelper::GetFilesOfDir path:" + folder + "<hr=0x...>" and throws
// the status's code. A failing class ends the step; the classes before it stay
// committed.
#include "UpgradeStrategy.h"

class CUpgradeSnapshotDataStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeSnapshotDataStrategy2024() = default;
    ~CUpgradeSnapshotDataStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
