/*
 * Registers the document copy strategy by name. Its run hands the folder runner the current-row
 * copy and then the snapshot-row copy for each mapping file.
 */
#include "UpgradeDocumentStrategy2024.h"

#include "DocumentFolderRun.h"
#include "StrategyRegistry.h"

namespace {

// Built at static initialisation, so the registry knows the strategy by this name before any step
// asks for it.
const CStrategyRegistration<CUpgradeDocumentStrategy2024> s_registration("CUpgradeDocumentStrategy2024");

}  // namespace

CUpgradeDocumentStrategy2024::~CUpgradeDocumentStrategy2024() = default;

void CUpgradeDocumentStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CDocumentFolderRun::Run("CUpgradeDocumentStrategy2024::Invoke", handlerContext, migrationState, &CUpgradeDocumentDataMgr2024::UpgradeDocumentRevItr,
                            &CUpgradeDocumentHDataMgr2024::UpgradeDocumentRevItrSnapshot);
}
