/*
 * Picks the signature SQL object for a database type. SQL Server, Oracle and PostgreSQL each get
 * their own subclass, built over the same general layer, connection, database name and user. Any
 * other type leaves the switch and ends in a logged failure.
 */
#include "UpgradeDatabaseSignature2024Factory.h"

#include "LoggedFailure.h"
#include "UpgradeOracleSignature2024.h"
#include "UpgradePGSignature2024.h"
#include "UpgradeSQLServerSignature2024.h"

#include "kel/database.h"

namespace {
// The error code handed to FailLogged for an unsupported type. The anonymous namespace keeps it
// local to this file.
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);
}

std::shared_ptr<CUpgradeDatabaseSignature2024> CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase(
    DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
    const std::shared_ptr<CDBConnection>& connection, const std::string& dbName, const std::string& dbUser)
{
    switch (dbType) {
    case DBTYPE_SQLSERVER:
        return std::make_shared<CUpgradeSQLServerSignature2024>(upgradeDatabase, connection, dbName, dbUser);
    case DBTYPE_ORACLE:
        return std::make_shared<CUpgradeOracleSignature2024>(upgradeDatabase, connection, dbName, dbUser);
    case DBTYPE_POSTGRESQL:
        return std::make_shared<CUpgradePGSignature2024>(upgradeDatabase, connection, dbName, dbUser);
    default:
        break;
    }
    // Reached only from the default branch. The type is printed as its integer value so that an
    // unknown enumerator still shows in the message.
    FailLogged("CUpgradeDatabaseSignature2024Factory::CreateUpgradeDatabase",
               "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType)),
               kUnsupportedDatabaseType);
}
