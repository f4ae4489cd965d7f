/*
 * Supplies the SQL Server forms the 2024 upgrade needs: the column types its middle tables are
 * created with, table and sequence syntax, a file-type expression and single-value queries. Each
 * middle-table kind goes to the shared CreateMiddleTable with the same Types() list. Table checks,
 * creator updates and qualified names go to CDialectSQLServer.
 */
#include "UpgradeSQLServer2024.h"

#include "DialectSQLServer.h"

#include "kel/database.h"
#include "kel/sqlidentifier.h"

const CUpgradeDatabase2024::ColumnTypes& CUpgradeSQLServer2024::Types()
{
    // Built once on first call and shared by all six middle-table kinds created in this file.
    static const ColumnTypes types{
        "int",           "nvarchar(56)",  "bigint",        "int",           "nvarchar(20)",
        "nvarchar(256)", "nvarchar(255)", "nvarchar(256)", "nvarchar(128)", "bit DEFAULT(0)"};
    return types;
}

bool CUpgradeSQLServer2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectSQLServer::ExistTable(connection, tableName);
}

void CUpgradeSQLServer2024::CreateClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Class, Types());
}

void CUpgradeSQLServer2024::CreateFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::FileClass, Types());
}

std::string CUpgradeSQLServer2024::GeneratePropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                                       const std::shared_ptr<CJsonObject>& property)
{
    // The N' prefix opens text literals as Unicode, so non-Latin property values keep their
    // characters.
    static const PropertySqlForm form{"N'", false, "CUpgradeSQLServer2024::GeneratePropertySQL"};
    return BuildPropertySQL(connection, alias, property, form);
}

void CUpgradeSQLServer2024::CreateLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Link, Types());
}

void CUpgradeSQLServer2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                     const std::string& personTable)
{
    CDialectSQLServer::UpdateCreatorAndModifier(connection, table, personTable);
}

void CUpgradeSQLServer2024::ResetSequence(const ConnectionPtr& connection, const std::string& sequence,
                                          int64_t value)
{
    CSqlIdentifier::Check(sequence);
    // RESTART WITH value + 1 makes the next drawn number follow the given one: with value 1200,
    // the next NEXT VALUE FOR gives 1201.
    RebaseSequence(connection, "SELECT NEXT VALUE FOR " + sequence, value,
                   {"ALTER SEQUENCE " + sequence + " RESTART WITH " + std::to_string(value + 1)});
}

std::string CUpgradeSQLServer2024::GetBoolLiteral(const std::string& text)
{
    return BoolLiteral(text, DBTYPE_SQLSERVER);
}

// The user argument is unused; SQL Server qualifies the table by database only.
std::string CUpgradeSQLServer2024::GetQualifiedTableName(const std::string& dbName, const std::string&,
                                                         const std::string& table)
{
    return CDialectSQLServer::GetQualifiedTableName(dbName, table);
}

// Returns an expression, not a number, for use inside INSERT … SELECT, where each row draws its
// own value.
std::string CUpgradeSQLServer2024::GetSequenceNextValueSql(const std::string& sequence)
{
    return "next value for " + CSqlIdentifier::Check(sequence);
}

void CUpgradeSQLServer2024::CreateIndex(const ConnectionPtr& connection, const std::string& table,
                                        const std::string& indexName, const std::string& columns)
{
    // Places the index on the PRIMARY filegroup.
    RunCreateIndex(connection, table, indexName, columns, " ON [PRIMARY]");
}

void CUpgradeSQLServer2024::CreateHClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HClass, Types());
}

void CUpgradeSQLServer2024::CreateHLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HLink, Types());
}

std::string CUpgradeSQLServer2024::GetFileTypeSql(const std::string& alias)
{
    // An empty alias reads the bare name column. The expression takes the text after the last dot:
    // for report.v2.pdf the reversed name has its first dot at position 4, so the 3 characters pdf
    // are returned. A name without a dot, one ending in a dot, or an extension over 20 characters
    // gives N''.
    const std::string c = alias.empty() ? std::string("name") : CSqlIdentifier::Check(alias) + ".name";
    return "CASE    WHEN CHARINDEX(N'.', " + c + ") > 0 AND CHARINDEX(N'.', REVERSE(" + c +
           ")) > 1 AND (CHARINDEX(N'.', REVERSE(" + c + ")) -1 <= 20) THEN REVERSE(SUBSTRING(REVERSE(" + c +
           "), 1, CHARINDEX(N'.', REVERSE(" + c + ")) - 1))  ELSE  N'' END AS file_type";
}

void CUpgradeSQLServer2024::CreateHFileClassMiddleTable(const ConnectionPtr& connection,
                                                        const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HFileClass, Types());
}

std::string CUpgradeSQLServer2024::QueryFirstInternalName(const ConnectionPtr& connection, const std::string& table)
{
    // TOP 1 without ORDER BY returns any one row; callers only test whether the table holds an
    // internal name at all.
    return QueryFirstText(connection, "SELECT TOP 1 INTERNAL_NAME FROM " + CSqlIdentifier::CheckQualified(table));
}
