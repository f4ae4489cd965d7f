/*
 * Builds the SQL Server signature SQL object over the base class. Its only change is the
 * text-length function.
 */
#include "UpgradeSQLServerSignature2024.h"

CUpgradeSQLServerSignature2024::CUpgradeSQLServerSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                                               const ConnectionPtr& connection, const std::string& dbName,
                                                               const std::string& dbUser)
    : CUpgradeDatabaseSignature2024(upgradeDatabase, connection, dbName, dbUser)
{
}

CUpgradeSQLServerSignature2024::~CUpgradeSQLServerSignature2024() = default;

// Returns LEN wherever the base class asks TextLengthFunction for the name of the function to
// paste.
const char* CUpgradeSQLServerSignature2024::TextLengthFunction() const
{
    return "LEN";
}
