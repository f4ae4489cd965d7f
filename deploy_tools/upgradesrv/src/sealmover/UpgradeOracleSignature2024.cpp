/*
 * Builds the Oracle signature SQL object by passing every argument to the base class. Because
 * nothing is overridden, the base statements run unchanged.
 */
#include "UpgradeOracleSignature2024.h"

CUpgradeOracleSignature2024::CUpgradeOracleSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                                         const ConnectionPtr& connection, const std::string& dbName,
                                                         const std::string& dbUser)
    : CUpgradeDatabaseSignature2024(upgradeDatabase, connection, dbName, dbUser)
{
}

CUpgradeOracleSignature2024::~CUpgradeOracleSignature2024() = default;
