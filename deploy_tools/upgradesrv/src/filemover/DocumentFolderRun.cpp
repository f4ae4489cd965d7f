/*
 * Lists the version's "document/class" mapping files once and applies one member operation to each
 * file. It runs first through a current-data manager, then through a history manager built only
 * after every current file is done.
 */
#include "DocumentFolderRun.h"

#include "PlatformCall.h"

#include "MigrationState.h"

#include "kel/exception.h"
#include "kel/os.h"

#include <vector>

void CDocumentFolderRun::Run(const char* function, CHandlerContext& handlerContext, CMigrationState& migrationState,
                             CurrentOperation current, HistoryOperation history)
{
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/document/class";
    std::vector<std::string> files;
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         function);
    CUpgradeDocumentDataMgr2024 currentMgr(handlerContext, migrationState);
    for (const std::string& file : files) (currentMgr.*current)(file);
    // The history manager is constructed only after the current loop has finished, so an exception
    // during the current loop means no history work starts.
    CUpgradeDocumentHDataMgr2024 historyMgr(handlerContext, migrationState);
    for (const std::string& file : files) (historyMgr.*history)(file);
}
