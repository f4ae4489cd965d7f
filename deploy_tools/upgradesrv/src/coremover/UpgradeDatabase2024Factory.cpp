/*
 * Maps a database type to the upgrade layer for its engine: SQL Server, Oracle and PostgreSQL each
 * get a new instance, and any other type is logged and thrown as a CKELException.
 */
#include "UpgradeDatabase2024Factory.h"

#include "UpgradeOracle2024.h"
#include "UpgradePG2024.h"
#include "UpgradeSQLServer2024.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/log.h"

namespace {
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);
}

std::shared_ptr<CUpgradeDatabase2024> CUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBType dbType)
{
    switch (dbType) {
    case DBTYPE_SQLSERVER: return std::make_shared<CUpgradeSQLServer2024>();
    case DBTYPE_ORACLE: return std::make_shared<CUpgradeOracle2024>();
    case DBTYPE_POSTGRESQL: return std::make_shared<CUpgradePG2024>();
    default: break;
    }
    // The type is written as an integer, and the log line and the exception share the same code
    // and text.
    const std::string text = "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType));
    KEL_LOG_ERROR("CUpgradeDatabase2024Factory::CreateUpgradeDatabase", text, kUnsupportedDatabaseType);
    throw CKELException(kUnsupportedDatabaseType, text);
}
