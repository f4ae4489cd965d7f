/*
 * Registers the redline naming strategy by name. Its run gives the folder runner both managers'
 * UpgradeRedlineFileProperty: the current redline files are renamed first, then the history ones,
 * for each mapping file.
 */
#include "UpgradeRedlineFilePropertyStrategy2024.h"

#include "DocumentFolderRun.h"
#include "StrategyRegistry.h"

namespace {

// Static registration so that a step can name this strategy.
const CStrategyRegistration<CUpgradeRedlineFilePropertyStrategy2024> s_registration("CUpgradeRedlineFilePropertyStrategy2024");

}  // namespace

CUpgradeRedlineFilePropertyStrategy2024::~CUpgradeRedlineFilePropertyStrategy2024() = default;

void CUpgradeRedlineFilePropertyStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CDocumentFolderRun::Run("CUpgradeRedlineFilePropertyStrategy2024::Invoke", handlerContext, migrationState, &CUpgradeDocumentDataMgr2024::UpgradeRedlineFileProperty,
                            &CUpgradeDocumentHDataMgr2024::UpgradeRedlineFileProperty);
}
