/*
 * Builds the project SQL layer for a database type and attaches to it the migration SQL layer that
 * the base factory makes for the same type.
 */
#include "PrjUpgradeDatabase2024Factory.h"

#include "LoggedFailure.h"
#include "PrjUpgradeOracle2024.h"
#include "PrjUpgradePG2024.h"
#include "PrjUpgradeSQLServer2024.h"
#include "UpgradeDatabase2024Factory.h"

#include "kel/database.h"

namespace {
// The failure code reported for a database type outside the three handled ones.
constexpr int32_t kUnsupportedDatabaseType = static_cast<int32_t>(0xA4C00110);
}

std::shared_ptr<CPrjUpgradeDb2024> CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(DBType dbType)
{
    std::shared_ptr<CPrjUpgradeDb2024> layer;
    switch (dbType) {
    case DBTYPE_SQLSERVER: layer = std::make_shared<CPrjUpgradeSQLServer2024>(); break;
    case DBTYPE_ORACLE: layer = std::make_shared<CPrjUpgradeOracle2024>(); break;
    case DBTYPE_POSTGRESQL: layer = std::make_shared<CPrjUpgradePG2024>(); break;
    default:
        FailLogged("CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase",
                   "Not supported database type. dbType=" + std::to_string(static_cast<int32_t>(dbType)),
                   kUnsupportedDatabaseType);
    }
    // Set after the switch, so each supported type gets its m_upgradeDatabase from the same dbType
    // as the project layer.
    layer->m_upgradeDatabase = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(dbType);
    return layer;
}
