/*
 * Deletes duplicate role-A/role-B link rows from two tables in one transaction of the handler
 * context. For each table, BuildDeleteSql picks the template of the database type and fills in the
 * table name. Invoke logs the statement, runs it, and commits after the last table.
 */
#include "UpgradeRemoveDuplicateLink2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/log.h"
#include "kel/string.h"

namespace {

const CStrategyRegistration<CUpgradeRemoveDuplicateLink2024> s_registration("CUpgradeRemoveDuplicateLink2024");

const char* const kFunction = "CUpgradeRemoveDuplicateLink2024::Invoke";

// Cleaned in this order; both statements share the transaction, so a failure on the second also
// undoes the first.
const char* const kTables[] = {"t_part_to_drawing", "t_pbom_item_to_child"};

// Oracle refuses a statement text that ends in ";", so its form has none.
const char* const kOracleTemplate =
    "DELETE FROM %s WHERE ROWID NOT IN(SELECT MIN(ROWID) FROM %s GROUP BY rolea_object_id,rolea_internal_name, "
    "roleb_object_id, roleb_internal_name)";
// PostgreSQL: ROW_NUMBER numbers the rows of each role pair in no set order, and every ctid past
// the first of its group is deleted.
const char* const kPGTemplate =
    "DELETE FROM %s WHERE ctid IN (SELECT ctid FROM (SELECT ctid, ROW_NUMBER() OVER (PARTITION BY rolea_object_id, "
    "rolea_internal_name, roleb_object_id, roleb_internal_name ORDER BY (SELECT NULL)) AS rn FROM %s) dup WHERE rn > "
    "1);";
// SQL Server deletes through the CTE itself; deleting a CTE row deletes the underlying table row.
const char* const kSQLServerTemplate =
    "WITH cte AS (SELECT *, ROW_NUMBER() OVER (PARTITION BY rolea_object_id, rolea_internal_name, roleb_object_id, "
    "roleb_internal_name ORDER BY (SELECT NULL)) AS rn FROM %s) DELETE FROM cte WHERE rn > 1;";

// The statement for one table: the template of the database type, every "%s"
// replaced by the table.
std::string BuildDeleteSql(DBType dbType, const std::string& table)
{
    // Any database type besides Oracle and PostgreSQL falls through to the SQL Server form.
    std::string sql = dbType == DBTYPE_ORACLE       ? kOracleTemplate
                      : dbType == DBTYPE_POSTGRESQL ? kPGTemplate
                                                    : kSQLServerTemplate;
    // Every occurrence is replaced: the Oracle and PostgreSQL templates name the table twice
    // (outer DELETE and inner SELECT), the SQL Server one once.
    CStringHelper::ReplaceStringNoCase(sql, "%s", table);
    return sql;
}

}  // namespace

CUpgradeRemoveDuplicateLink2024::~CUpgradeRemoveDuplicateLink2024() = default;

void CUpgradeRemoveDuplicateLink2024::Invoke(CHandlerContext& handlerContext, CMigrationState&)
{
    const std::shared_ptr<CDBConnection> connection = handlerContext.GetDatabaseConnection();
    const DBType dbType = handlerContext.GetDatabaseType();
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    CDatabaseWrapper db(connection);
    for (const char* table : kTables) {
        const std::string sql = BuildDeleteSql(dbType, table);
        CLog::Print(__FILE__, __LINE__, kFunction, "errormsg", KELLogLevel::Error, "duplicate sql = " + sql);
        db.InitializeSQL(sql);
        db.ExecuteSQL();
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}
