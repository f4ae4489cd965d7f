/*
 * Runs the data migrator over the class mapping files in the version folder's "snapshot"
 * directory, with one UpgradeClass call per file in the order the listing returns them.
 */
#include "UpgradeSnapshotDataStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/exception.h"
#include "kel/os.h"

#include <vector>

namespace {

const CStrategyRegistration<CUpgradeSnapshotDataStrategy2024> s_registration("CUpgradeSnapshotDataStrategy2024");

const char* const kFunction = "CUpgradeSnapshotDataStrategy2024::Invoke";

}  // namespace

CUpgradeSnapshotDataStrategy2024::~CUpgradeSnapshotDataStrategy2024() = default;

void CUpgradeSnapshotDataStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Held for the whole walk, so every class reads the same loaded model.
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/snapshot";
    std::vector<std::string> files;
    // A failed listing throws through Check before any class is migrated.
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         kFunction);
    CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    // One migrator serves all files; a class that throws stops the loop, and later files are not
    // read.
    for (const std::string& file : files) mgr.UpgradeClass(file);
}
