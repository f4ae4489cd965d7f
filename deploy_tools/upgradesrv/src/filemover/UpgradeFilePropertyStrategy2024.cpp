/*
 * Registers the file-type strategy by name. Its run gives the folder runner both managers'
 * UpgradeFileProperty, which updates the current rows and then the history rows of each mapping
 * file.
 */
#include "UpgradeFilePropertyStrategy2024.h"

#include "DocumentFolderRun.h"
#include "StrategyRegistry.h"

namespace {

// Static registration so that a step can name this strategy.
const CStrategyRegistration<CUpgradeFilePropertyStrategy2024> s_registration("CUpgradeFilePropertyStrategy2024");

}  // namespace

CUpgradeFilePropertyStrategy2024::~CUpgradeFilePropertyStrategy2024() = default;

void CUpgradeFilePropertyStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CDocumentFolderRun::Run("CUpgradeFilePropertyStrategy2024::Invoke", handlerContext, migrationState, &CUpgradeDocumentDataMgr2024::UpgradeFileProperty,
                            &CUpgradeDocumentHDataMgr2024::UpgradeFileProperty);
}
