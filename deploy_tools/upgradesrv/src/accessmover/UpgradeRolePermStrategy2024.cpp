/*
 * Registers and runs the role permission step. A CUpgradeBehaSecuSet handler converts the
 * "ActorBehaSecuSet" rows into settings. This strategy then stores the settings together with the
 * marker table in one transaction of the handler context.
 */
#include "UpgradeRolePermStrategy2024.h"

#include "UpgradeBehaSecuSet.h"

#include "PersistEntityList.h"
#include "PlatformCall.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "StrategyRegistry.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/persistence.h"

namespace {

const CStrategyRegistration<CUpgradeRolePermStrategy2024> s_registration("CUpgradeRolePermStrategy2024");

const char* const kFunction = "CUpgradeRolePermStrategy2024::Invoke";
const char* const kSourceClass = "ActorBehaSecuSet";

}  // namespace

CUpgradeRolePermStrategy2024::~CUpgradeRolePermStrategy2024() = default;

void CUpgradeRolePermStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const auto target = handlerContext.GetDatabaseConnection();
    CUpgradeBehaSecuSet handler(handlerContext, migrationState);
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const std::string marker = CUpgradeDatabase2024::GetMiddleTableName(kSourceClass);
    // The marker is checked before any 2024 data is read, so a finished step costs only one table
    // check.
    if (layer->ExistTable(target, marker)) return;

    CUpgradeRolePerm::EntityList settings;
    // Without migrated roles no marker either: the run after the roles moves the rows.
    if (!handler.UpgradeRolePerms(layer, kSourceClass, settings)) return;

    // The settings are built before the transaction begins. Only the marker table and the settings
    // are written inside it, with the marker created first.
    CObjectPersistenceMgr persistence(handlerContext);
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    layer->CreateClassMiddleTable(target, marker);
    PersistEntityList(persistence, settings.begin(), settings.end());
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
