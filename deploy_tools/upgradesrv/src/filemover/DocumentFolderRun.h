#pragma once
// The walk of the three document strategies over the mapping files of the
// version's "document/class" folder: every file with the current-data
// manager, then every file again with the history manager, so that all
// current data is done before any history.
//
//   CDocumentFolderRun::Run("CUpgradeDocumentStrategy2024::Invoke", handlerContext, migrationState,
//                           &CUpgradeDocumentDataMgr2024::UpgradeDocumentRevItr,
//                           &CUpgradeDocumentHDataMgr2024::UpgradeDocumentRevItrSnapshot);
//
// A folder that cannot be listed writes the "errormsg" record
// "CFileHelper::GetFilesOfDir path:" + folder + "<hr=0x...>" under `function`
// and throws the status's code; nothing runs. An exception of a file ends the
// walk; the files before it stay as they committed.
#include <string>

#include "UpgradeDocumentDataMgr2024.h"
#include "UpgradeDocumentHDataMgr2024.h"

class CDocumentFolderRun {
public:
    using CurrentOperation = void (CUpgradeDocumentDataMgr2024::*)(const std::string&);
    using HistoryOperation = void (CUpgradeDocumentHDataMgr2024::*)(const std::string&);

    static void Run(const char* function, CHandlerContext& handlerContext, CMigrationState& migrationState,
                    CurrentOperation current, HistoryOperation history);
};
