/*
 * Supplies the PostgreSQL spellings of the code-data migration SQL to the shared
 * CUpgradeCodeDatabase2024 base. Most overrides pass their arguments, plus the one static
 * DialectForm from Form(), to a base helper: BuildMiddleTable, InsertThroughMiddleTable,
 * InsertLink, BuildFromTableSQL or RunCreateCodeTable. The base builds the statements and this
 * class only picks the dialect pieces, such as a plain single quote for literals and nextval(' …
 * ') for sequences. Table checks, qualified names and creator/modifier updates are forwarded to
 * CDialectPG, and field types are read from postgresql.json. Added columns are gathered into a
 * single ALTER TABLE per table.
 */
#include "UpgradeCodePG2024.h"

#include "DialectPG.h"
#include "MigrationSql.h"

#include "kel/sqlidentifier.h"

namespace {
// Function name passed to DescribedColumns together with each table's column list.
const char* const kAddColumns = "CUpgradeCodePG2024::GenerateAddColumnSQL";
}  // namespace

// A function-local static, so it is built once on first call and every base helper gets the same
// object by reference. The values fill the DialectForm members in declaration order, so their
// order must follow the base's declaration.
const CUpgradeCodeDatabase2024::DialectForm& CUpgradeCodePG2024::Form()
{
    // The shared codes' middle table is looked up by its new ids.
    static const DialectForm form{"CASE ", "CUpgradeCodePG2024::GenerateFromTableSQL", "obj_id", ", ", "'", "nextval('",
                                  "')", false, "", true};
    return form;
}

bool CUpgradeCodePG2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectPG::ExistTable(connection, tableName);
}

std::string CUpgradeCodePG2024::GenerateQueryColumnSQL(const std::string& owner, const std::string& table)
{
    // Returns the name, type, maximum length and default of each column. The table name is matched
    // on table_name and the owner on table_schema, both written as literals by TextLiteral with a
    // plain single quote.
    return "SELECT COLUMN_NAME, DATA_TYPE, CHARACTER_MAXIMUM_LENGTH, COLUMN_DEFAULT FROM INFORMATION_SCHEMA.columns "
           "WHERE table_name=" + CMigrationSql::TextLiteral("'", table) +
           " AND table_schema=" + CMigrationSql::TextLiteral("'", owner);
}

std::vector<std::string> CUpgradeCodePG2024::GenerateAddColumnSQL(const ColumnMap& columns)
{
    std::vector<std::string> statements;
    // Each table's described columns are joined into one statement. For columns a and b of table
    // t, texts becomes " ADD a, ADD b" and the statement is "ALTER TABLE t ADD a, ADD b;".
    // hasDefault plays no part here. A table whose list yields no text adds no statement, so the
    // result can be shorter than the map.
    for (const auto& [table, list] : columns) {
        std::string texts;
        for (const auto& [text, hasDefault] : DescribedColumns(table, list, kAddColumns))
            texts += std::string(texts.empty() ? "" : ",") + " ADD " + text;
        if (!texts.empty()) statements.push_back("ALTER TABLE " + table + texts + ";");
    }
    return statements;
}

void CUpgradeCodePG2024::CreateObjectMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                 const std::string& dbUser, const std::string& fromTable,
                                                 const std::string& toClass, const std::string& middleTable)
{
    // Passes true to BuildMiddleTable. CreateCodeMiddleTable below passes false, and that flag is
    // the only difference between the two calls.
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, true, Form());
}

void CUpgradeCodePG2024::CreateCodeMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                               const std::string& dbUser, const std::string& fromTable,
                                               const std::string& toClass, const std::string& middleTable, int32_t&)
{
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, false, Form());
}

void CUpgradeCodePG2024::CreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                                         std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // The statement terminator ";" is handed to the shared builder.
    RunCreateCodeTable(connection, className, propertyNames, fields, ";");
}

void CUpgradeCodePG2024::AddCodeTableColumns(const ConnectionPtr& connection, const std::string& className,
                                             std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // The target table is "t_" plus the class name, and CSqlIdentifier::Check vets it before it is
    // put into SQL text.
    const std::string table = CSqlIdentifier::Check("t_" + className);
    std::string texts;
    // CodeTableColumns prefixes each column with "ADD ". Columns x and y join to "ADD x,ADD y",
    // giving one statement "ALTER TABLE t_<class> ADD x,ADD y". With no columns, nothing is
    // executed.
    for (const std::string& column : CodeTableColumns(propertyNames, fields, "ADD "))
        texts += (texts.empty() ? "" : ",") + column;
    if (!texts.empty()) CMigrationSql::ExecuteInTurn(connection, {"ALTER TABLE " + table + " " + texts});
}

void CUpgradeCodePG2024::InsertCodeTableData(const ConnectionPtr& connection, const std::string& dbName,
                                             const std::string& dbUser, const std::string& fromTable,
                                             const std::string& toTable, const std::string& middleTable,
                                             int32_t& classId, const PropertyList& properties)
{
    // Code rows join the middle table on db_id. Only rows whose db_classid equals classId are
    // moved, and classId is written into the WHERE text as a decimal, e.g. " WHERE
    // f.db_classid=10".
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.db_id=m.source_object_id",
                             " WHERE f.db_classid=" + std::to_string(classId), properties, Form());
}

void CUpgradeCodePG2024::InsertObjectData(const ConnectionPtr& connection, const std::string& dbName,
                                          const std::string& dbUser, const std::string& fromTable,
                                          const std::string& toTable, const std::string& middleTable,
                                          const PropertyList& properties)
{
    // Object rows join on lower-case obj_id. The filter is empty, so every row of the source table
    // is considered.
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.obj_id=m.source_object_id",
                             "", properties, Form());
}

void CUpgradeCodePG2024::InsertRequestLink(const ConnectionPtr& connection, const std::string& dbName,
                                           const std::string& dbUser, const std::string& roleAClass,
                                           const std::string& roleAMiddleTable, const std::string& roleBClass,
                                           const std::string& roleBMiddleTable, const std::string& link)
{
    // The PostgreSQL separators are ", " then " ,". The SQL Server layer passes " ," then "," in
    // the same places.
    InsertLink(connection, dbName, dbUser, roleAClass, roleAMiddleTable, roleBClass, roleBMiddleTable, link, Form(),
               ", ", " ,");
}

std::string CUpgradeCodePG2024::GetFieldType(const std::string& propertyType)
{
    // The property type is looked up in postgresql.json, and this method's name is passed along
    // with it.
    return FieldTypeFromMap("postgresql.json", propertyType, "CUpgradeCodePG2024::GetFieldType");
}

std::string CUpgradeCodePG2024::GenerateConvertValueSQL(const std::string& propertyType,
                                                        const std::string& expression)
{
    // Each entry pairs a property type with text placed around the expression. Date, datetime and
    // time are parsed by TO_TIMESTAMP in 'YYYY-MM-DD HH24:MI:SS' form, and numbers take a :: cast,
    // so int32 gives <expr>::int. PostgreSQL has no one-byte integer, so int8 is cast to smallint,
    // the same as int16.
    static const std::vector<Conversion> table = {
        {"date", "TO_TIMESTAMP(", ", 'YYYY-MM-DD HH24:MI:SS')"}, {"datetime", "TO_TIMESTAMP(", ", 'YYYY-MM-DD HH24:MI:SS')"},
        {"time", "TO_TIMESTAMP(", ", 'YYYY-MM-DD HH24:MI:SS')"}, {"int8", "", "::smallint"},
        {"int16", "", "::smallint"},                              {"int32", "", "::int"},
        {"money", "", "::bigint"},                                {"int64", "", "::bigint"},
        {"primary_key", "", "::bigint"},                          {"float32", "", "::real"},
        {"float64", "", "::float"}};
    return ConvertByTable(table, propertyType, expression);
}

std::string CUpgradeCodePG2024::GetQualifiedTableName(const std::string&, const std::string& dbUser,
                                                      const std::string& table)
{
    // Qualified by dbUser only. The SQL Server layer qualifies by dbName instead.
    return CDialectPG::GetQualifiedTableName(dbUser, table);
}

void CUpgradeCodePG2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                  const std::string& personTable)
{
    CDialectPG::UpdateCreatorAndModifier(connection, table, personTable);
}

std::string CUpgradeCodePG2024::GenerateFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                                     const std::shared_ptr<CJsonObject>& property)
{
    // Uses the same Form() as the inserts; its second member is this method's qualified name.
    return BuildFromTableSQL(connection, alias, property, Form());
}
