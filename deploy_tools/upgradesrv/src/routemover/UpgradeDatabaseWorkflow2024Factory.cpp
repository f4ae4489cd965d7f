/*
 * Maps a database type to the SQL Server, Oracle or PostgreSQL workflow layer, each built over the
 * migration SQL layer passed in; any other type ends in a logged failure.
 */
#include "UpgradeDatabaseWorkflow2024Factory.h"

#include "LoggedFailure.h"
#include "UpgradeOracleWorkflow2024.h"
#include "UpgradePGWorkflow2024.h"
#include "UpgradeSQLServerWorkflow2024.h"

#include "kel/database.h"

#include <string>

namespace {
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);
}

std::shared_ptr<CUpgradeDatabaseWorkflow2024> CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(
    DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& layer)
{
    switch (dbType) {
    case DBTYPE_SQLSERVER: return std::make_shared<CUpgradeSQLServerWorkflow2024>(layer);
    case DBTYPE_ORACLE: return std::make_shared<CUpgradeOracleWorkflow2024>(layer);
    case DBTYPE_POSTGRESQL: return std::make_shared<CUpgradePGWorkflow2024>(layer);
    default: break;
    }
    // Reached only for unlisted types; the message carries the numeric type, so the log shows
    // which value came in, with kUnsupportedDatabaseType as the failure code.
    FailLogged("CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase",
               "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType)),
               kUnsupportedDatabaseType);
}
