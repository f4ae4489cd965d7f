/*
 * Picks the document SQL dialect class for a database type and hands it the same general layer,
 * connection, database name and user. SQL Server, Oracle and PostgreSQL each map to one class, and
 * any other type ends in a logged failure.
 */
#include "UpgradeDatabaseDocument2024Factory.h"

#include "UpgradeOracleDocument2024.h"
#include "UpgradePGDocument2024.h"
#include "UpgradeSQLServerDocument2024.h"

#include "LoggedFailure.h"

#include "kel/database.h"

namespace {
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);
}

std::shared_ptr<CUpgradeDatabaseDocument2024> CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(
    DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& layer, const std::shared_ptr<CDBConnection>& connection,
    const std::string& dbName, const std::string& dbUser)
{
    switch (dbType) {
    case DBTYPE_SQLSERVER: return std::make_shared<CUpgradeSQLServerDocument2024>(layer, connection, dbName, dbUser);
    case DBTYPE_ORACLE: return std::make_shared<CUpgradeOracleDocument2024>(layer, connection, dbName, dbUser);
    case DBTYPE_POSTGRESQL: return std::make_shared<CUpgradePGDocument2024>(layer, connection, dbName, dbUser);
    default: break;
    }
    // Reached only for a type the switch does not name. The type is logged as its integer value,
    // and no return statement follows this call.
    FailLogged("CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase",
               "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType)),
               kUnsupportedDatabaseType);
}
