/*
 * Supplies the PostgreSQL specifics to the change handler base: one list of column types and
 * literal texts used for both middle tables, and the boolean literal. Construction and copying are
 * left to the base.
 */
#include "ChangePGHandler2024.h"

#include "kel/database.h"

// Shared by the ECN and ECR tables. The two creations below differ only in the flag that
// CreateMiddleTable receives.
const CChangeDatabaseHandler2024::MiddleTableTypes CChangePGHandler2024::kTypes{
    "bigint", "int", "bigint", "varchar(56)", "varchar(256)", "varchar(64)", "jsonb", "0", "'{}'", "'new'"};

CChangePGHandler2024::CChangePGHandler2024(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                                           const ConnectionPtr& connection, const std::string& dbName,
                                           const std::string& dbUser)
    : CChangeDatabaseHandler2024(upgradeDatabase, metaDictionary, connection, dbName, dbUser)
{
}

CChangePGHandler2024::CChangePGHandler2024(const CChangePGHandler2024& other) = default;
CChangePGHandler2024& CChangePGHandler2024::operator=(const CChangePGHandler2024& other) = default;
CChangePGHandler2024::~CChangePGHandler2024() = default;

void CChangePGHandler2024::CreateEcnMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, true, kTypes);
}

void CChangePGHandler2024::CreateEcrMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, false, kTypes);
}

std::string CChangePGHandler2024::GetBoolSqlValue(bool value)
{
    // The number comes from the program's stored-boolean mapping for PostgreSQL and is written as
    // decimal text.
    return std::to_string(CDatabaseMgr::GetStoredBool(DBTYPE_POSTGRESQL, value));
}
