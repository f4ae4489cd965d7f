/*
 * Supplies the SQL Server specifics to the change handler base: one list of nvarchar text types
 * and parenthesized literals used for both middle tables, and the boolean literal from the shared
 * mapping.
 */
#include "ChangeSQLServerHandler2024.h"

#include "kel/database.h"

// 2024 ids are int here, as in the class middle tables of the SQL layer.
const CChangeDatabaseHandler2024::MiddleTableTypes CChangeSQLServerHandler2024::kTypes{
    "int",          "int",           "bigint", "nvarchar(56)", "nvarchar(256)",
    "nvarchar(64)", "nvarchar(max)", "(0)",    "('{}')",       "('new')"};

CChangeSQLServerHandler2024::CChangeSQLServerHandler2024(const UpgradeDatabasePtr& upgradeDatabase,
                                                         const Meta2024Ptr& metaDictionary,
                                                         const ConnectionPtr& connection, const std::string& dbName,
                                                         const std::string& dbUser)
    : CChangeDatabaseHandler2024(upgradeDatabase, metaDictionary, connection, dbName, dbUser)
{
}

// These are member-wise copies. The class adds only the static kTypes, so a copy carries nothing
// of its own beyond the base.
CChangeSQLServerHandler2024::CChangeSQLServerHandler2024(const CChangeSQLServerHandler2024& other) = default;
CChangeSQLServerHandler2024& CChangeSQLServerHandler2024::operator=(const CChangeSQLServerHandler2024& other) = default;
CChangeSQLServerHandler2024::~CChangeSQLServerHandler2024() = default;

// Both creations pass the same type list. True here, and false for the ECR table, is the only
// thing that tells CreateMiddleTable which change kind it builds.
void CChangeSQLServerHandler2024::CreateEcnMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, true, kTypes);
}

void CChangeSQLServerHandler2024::CreateEcrMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, false, kTypes);
}

std::string CChangeSQLServerHandler2024::GetBoolSqlValue(bool value)
{
    // GetStoredBool with DBTYPE_SQLSERVER supplies the number, so the literal follows the
    // program's stored-boolean mapping rather than a constant kept here.
    return std::to_string(CDatabaseMgr::GetStoredBool(DBTYPE_SQLSERVER, value));
}
