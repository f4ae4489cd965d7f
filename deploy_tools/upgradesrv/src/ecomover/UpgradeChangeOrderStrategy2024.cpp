/*
 * Runs the change-order step. Invoke builds the paths of the ecn and ecr mapping files under the
 * folder the migration state returns, and checks ecn first, then ecr. Only when both exist does it
 * hand them to one data manager, built over the same handler context and migration state, which
 * copies the notices and then the requests.
 */
#include "UpgradeChangeOrderStrategy2024.h"

#include "LoggedFailure.h"
#include "MigrationState.h"
#include "StrategyRegistry.h"
#include "UpgradeChangeDataMgr2024.h"

#include "kel/exception.h"
#include "kel/log.h"
#include "kel/os.h"

namespace {

const char* const kFunction = "CUpgradeChangeOrderStrategy2024::Invoke";

CStrategyRegistration<CUpgradeChangeOrderStrategy2024> s_registration("CUpgradeChangeOrderStrategy2024");

}  // namespace

CUpgradeChangeOrderStrategy2024::CUpgradeChangeOrderStrategy2024() = default;
CUpgradeChangeOrderStrategy2024::CUpgradeChangeOrderStrategy2024(const CUpgradeChangeOrderStrategy2024& other) =
    default;
CUpgradeChangeOrderStrategy2024& CUpgradeChangeOrderStrategy2024::operator=(
    const CUpgradeChangeOrderStrategy2024& other) = default;
CUpgradeChangeOrderStrategy2024::~CUpgradeChangeOrderStrategy2024() = default;

void CUpgradeChangeOrderStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::string version = migrationState.GetVersionUpgradeCfgPath();
    const std::string ecnFile = version + "/change/class/ecn.json";
    const std::string ecrFile = version + "/change/class/ecr.json";
    // Both files are checked before the manager exists, so a missing ecr file stops the step with
    // nothing copied rather than after the notices were written.
    for (const std::string& file : {ecnFile, ecrFile})
        if (!CFilePathHelper::FilePathExists(file))
            FailLogged(kFunction, "CFileHelper::GetFilesOfDir path:" + file, EcoMoverCode::ConfigFileNotExist);

    CUpgradeChangeDataMgr2024 manager(handlerContext, migrationState);
    // UpgradeEcr runs whatever UpgradeEcn returned; a false return only leaves out its log line.
    if (manager.UpgradeEcn(ecnFile)) KEL_LOG_ERROR(kFunction, "UpgradeEcn successful", CKELStatus::OK().GetErrorCode());
    if (manager.UpgradeEcr(ecrFile)) KEL_LOG_ERROR(kFunction, "UpgradeEcr successful", CKELStatus::OK().GetErrorCode());
}
