/*
 * Builds the uploaded configuration folder's path from the version path, the part, the handler
 * context's language and the folder, then lists its files.
 */
#include "UploadedConfig.h"

#include "PlatformCall.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/os.h"

std::vector<std::string> UploadedConfigFiles(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                             const std::string& part, const std::string& folder, const char* function)
{
    const std::string path = migrationState.GetVersionUpgradeCfgPath() + "/client/" + part + "/Cfg/" +
                             handlerContext.GetLang() + "/GlobalCfg/" + folder;
    std::vector<std::string> files;
    // The listing's status goes to Check with the folder path and the caller's operation name.
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(path, false, files), "CFileHelper::GetFilesOfDir path:" + path,
                         function);
    return files;
}
