/*
 * Builds the PostgreSQL signature SQL object. Every argument goes straight to the base class and
 * nothing is overridden, so the base statements run unchanged.
 */
#include "UpgradePGSignature2024.h"

CUpgradePGSignature2024::CUpgradePGSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                                 const ConnectionPtr& connection, const std::string& dbName,
                                                 const std::string& dbUser)
    : CUpgradeDatabaseSignature2024(upgradeDatabase, connection, dbName, dbUser)
{
}

CUpgradePGSignature2024::~CUpgradePGSignature2024() = default;
