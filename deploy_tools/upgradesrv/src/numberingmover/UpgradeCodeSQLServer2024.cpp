/*
 * Supplies the SQL Server spellings of the code-data migration SQL to the shared
 * CUpgradeCodeDatabase2024 base. As in the PostgreSQL layer, most overrides hand their arguments
 * and the one static DialectForm from Form() to a base helper, which builds and runs the
 * statements. Here the form carries the N' literal prefix, "next value for" for sequences and an
 * ON [PRIMARY] clause. Table checks, names and creator/modifier updates are forwarded to
 * CDialectSQLServer, and field types come from sqlserver.json. Unlike the PostgreSQL layer, each
 * added column gets an ALTER TABLE statement of its own.
 */
#include "UpgradeCodeSQLServer2024.h"

#include "DialectSQLServer.h"
#include "MigrationSql.h"

#include "kel/sqlidentifier.h"

namespace {
// Function name passed to DescribedColumns together with each table's column list.
const char* const kAddColumns = "CUpgradeCodeSQLServer2024::GenerateAddColumnSQL";
}  // namespace

// Built once and shared by reference. It differs from the PostgreSQL form in the leading space of
// " CASE ", upper-case OBJ_ID, a bare comma, the N' prefix, "next value for" with no closing text,
// the ON [PRIMARY] clause and false as its last flag. Members are filled in declaration order.
const CUpgradeCodeDatabase2024::DialectForm& CUpgradeCodeSQLServer2024::Form()
{
    static const DialectForm form{" CASE ", "CUpgradeCodeSQLServer2024::GenerateFromTableSQL", "OBJ_ID", ",", "N'",
                                  "next value for ", "", false, " ON [PRIMARY]", false};
    return form;
}

bool CUpgradeCodeSQLServer2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectSQLServer::ExistTable(connection, tableName);
}

std::string CUpgradeCodeSQLServer2024::GenerateQueryColumnSQL(const std::string& owner, const std::string& table)
{
    // Uses upper-case view and column names. The table and schema values still go through
    // TextLiteral with a plain quote, not the form's N'.
    return "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.COLUMNS "
           "WHERE TABLE_NAME=" + CMigrationSql::TextLiteral("'", table) +
           " AND TABLE_SCHEMA=" + CMigrationSql::TextLiteral("'", owner);
}

std::vector<std::string> CUpgradeCodeSQLServer2024::GenerateAddColumnSQL(const ColumnMap& columns)
{
    // One statement per column; only one with a default ends in ";".
    std::vector<std::string> statements;
    // For columns a and b of table t, where only b has a default, this yields "ALTER TABLE t ADD
    // a" and "ALTER TABLE t ADD b;". A table whose list yields nothing adds no statement.
    for (const auto& [table, list] : columns)
        for (const auto& [text, hasDefault] : DescribedColumns(table, list, kAddColumns))
            statements.push_back("ALTER TABLE " + table + " ADD " + text + (hasDefault ? ";" : ""));
    return statements;
}

void CUpgradeCodeSQLServer2024::CreateObjectMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                        const std::string& dbUser, const std::string& fromTable,
                                                        const std::string& toClass, const std::string& middleTable)
{
    // Passes true, the object variant. The code variant below passes false.
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, true, Form());
}

void CUpgradeCodeSQLServer2024::CreateCodeMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                      const std::string& dbUser, const std::string& fromTable,
                                                      const std::string& toClass, const std::string& middleTable,
                                                      int32_t&)
{
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, false, Form());
}

void CUpgradeCodeSQLServer2024::CreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                                                std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // The statement terminator ";" is handed to the shared builder.
    RunCreateCodeTable(connection, className, propertyNames, fields, ";");
}

void CUpgradeCodeSQLServer2024::AddCodeTableColumns(const ConnectionPtr& connection, const std::string& className,
                                                    std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // The table name is "t_" plus the class name, checked by CSqlIdentifier::Check before use.
    const std::string table = CSqlIdentifier::Check("t_" + className);
    std::vector<std::string> statements;
    // CodeTableColumns gets an empty prefix, so each column becomes "ALTER TABLE t_<class> ADD
    // <column>" on its own. An empty column list still reaches ExecuteInTurn, with no statements.
    for (const std::string& column : CodeTableColumns(propertyNames, fields, ""))
        statements.push_back("ALTER TABLE " + table + " ADD " + column);
    CMigrationSql::ExecuteInTurn(connection, statements);
}

void CUpgradeCodeSQLServer2024::InsertCodeTableData(const ConnectionPtr& connection, const std::string& dbName,
                                                    const std::string& dbUser, const std::string& fromTable,
                                                    const std::string& toTable, const std::string& middleTable,
                                                    int32_t& classId, const PropertyList& properties)
{
    // Joins code rows on db_id and keeps only those whose db_classid equals classId, written as a
    // decimal.
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.db_id=m.source_object_id",
                             " WHERE f.db_classid=" + std::to_string(classId), properties, Form());
}

void CUpgradeCodeSQLServer2024::InsertObjectData(const ConnectionPtr& connection, const std::string& dbName,
                                                 const std::string& dbUser, const std::string& fromTable,
                                                 const std::string& toTable, const std::string& middleTable,
                                                 const PropertyList& properties)
{
    // Object rows join on upper-case f.OBJ_ID, matching the form's OBJ_ID. There is no filter.
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.OBJ_ID=m.source_object_id",
                             "", properties, Form());
}

void CUpgradeCodeSQLServer2024::InsertRequestLink(const ConnectionPtr& connection, const std::string& dbName,
                                                  const std::string& dbUser, const std::string& roleAClass,
                                                  const std::string& roleAMiddleTable, const std::string& roleBClass,
                                                  const std::string& roleBMiddleTable, const std::string& link)
{
    // The SQL Server separators are " ," then ",". The PostgreSQL layer passes ", " then " ,".
    InsertLink(connection, dbName, dbUser, roleAClass, roleAMiddleTable, roleBClass, roleBMiddleTable, link, Form(),
               " ,", ",");
}

std::string CUpgradeCodeSQLServer2024::GetFieldType(const std::string& propertyType)
{
    // The property type is looked up in sqlserver.json, and this method's name is passed along
    // with it.
    return FieldTypeFromMap("sqlserver.json", propertyType, "CUpgradeCodeSQLServer2024::GetFieldType");
}

std::string CUpgradeCodeSQLServer2024::GenerateConvertValueSQL(const std::string& propertyType,
                                                               const std::string& expression)
{
    // Each entry pairs a property type with text placed around the expression. Dates read through
    // CONVERT(DATETIME, <expr>, 120), style 120 being yyyy-mm-dd hh:mi:ss. Numbers use CAST, so
    // int32 gives CAST(<expr> AS int). int8 is cast to tinyint here, where PostgreSQL uses
    // smallint.
    static const std::vector<Conversion> table = {
        {"date", "CONVERT(DATETIME, ", ", 120)"}, {"datetime", "CONVERT(DATETIME, ", ", 120)"},
        {"time", "CONVERT(DATETIME, ", ", 120)"}, {"int8", "CAST(", " AS tinyint)"},
        {"int16", "CAST(", " AS smallint)"},      {"int32", "CAST(", " AS int)"},
        {"money", "CAST(", " AS bigint)"},        {"int64", "CAST(", " AS bigint)"},
        {"primary_key", "CAST(", " AS bigint)"},  {"float32", "CAST(", " AS real)"},
        {"float64", "CAST(", " AS float)"}};
    return ConvertByTable(table, propertyType, expression);
}

std::string CUpgradeCodeSQLServer2024::GetQualifiedTableName(const std::string& dbName, const std::string&,
                                                             const std::string& table)
{
    // Qualified by dbName only. The PostgreSQL layer qualifies by dbUser instead.
    return CDialectSQLServer::GetQualifiedTableName(dbName, table);
}

void CUpgradeCodeSQLServer2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                         const std::string& personTable)
{
    CDialectSQLServer::UpdateCreatorAndModifier(connection, table, personTable);
}

std::string CUpgradeCodeSQLServer2024::GenerateFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                                            const std::shared_ptr<CJsonObject>& property)
{
    // Uses the same Form() as the inserts, whose second member is this method's qualified name.
    return BuildFromTableSQL(connection, alias, property, Form());
}
