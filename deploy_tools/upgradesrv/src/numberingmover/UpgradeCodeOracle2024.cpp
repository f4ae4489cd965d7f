/*
 * Oracle's dialect of the code-data SQL layer. Form() supplies Oracle's spellings, such as
 * ".nextval", CREATE TABLE ... as SELECT, a plain quote for literals and OBJ_ID as the request
 * key. Most operations pass that form to the shared bodies in CUpgradeCodeDatabase2024. Table
 * existence, qualified names and the creator/modifier update are forwarded to CDialectOracle.
 * Because the shared bodies take their source location as a default argument, failure records cite
 * the calling line in this file.
 */
#include "UpgradeCodeOracle2024.h"

#include "DialectOracle.h"
#include "MigrationSql.h"

#include "kel/sqlidentifier.h"
#include "kel/string.h"

// Statements go out without a closing ";": Oracle refuses one through the
// client call (ORA-00911).

namespace {
// Passed to DescribedColumns so that a null column description is recorded under this operation.
const char* const kAddColumns = "CUpgradeCodeOracle2024::GenerateAddColumnSQL";
}  // namespace

const CUpgradeCodeDatabase2024::DialectForm& CUpgradeCodeOracle2024::Form()
{
    // Built once on first call. The fields, in order: "CASE ", the record name, OBJ_ID, ", ", a
    // plain quote, nothing before the sequence name, ".nextval", CREATE TABLE ... as SELECT, no
    // index suffix, and the enum index on source_object_id.
    static const DialectForm form{"CASE ", "CUpgradeCodeOracle2024::GenerateFromTableSQL", "OBJ_ID", ", ", "'", "",
                                  ".nextval", true, "", false};
    return form;
}

bool CUpgradeCodeOracle2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectOracle::ExistTable(connection, tableName);
}

std::string CUpgradeCodeOracle2024::GenerateQueryColumnSQL(const std::string& owner, const std::string& table)
{
    // Both the table and the owner are compared as quoted text, so they must be passed exactly as
    // the catalogue stores them.
    return "SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, DATA_DEFAULT FROM ALL_TAB_COLUMNS WHERE table_name=" +
           CMigrationSql::TextLiteral("'", table) + " AND owner=" + CMigrationSql::TextLiteral("'", owner);
}

std::vector<std::string> CUpgradeCodeOracle2024::GenerateAddColumnSQL(const ColumnMap& columns)
{
    std::vector<std::string> statements;
    // One ALTER per table, in the map's key order; tables whose lists give no text get no
    // statement.
    for (const auto& [table, list] : columns) {
        std::string texts;
        // Gives, for example, ALTER TABLE t_x ADD (a varchar(10) DEFAULT 'x',b NUMBER).
        for (const auto& [text, hasDefault] : DescribedColumns(table, list, kAddColumns))
            texts += (texts.empty() ? "" : ",") + text;
        if (!texts.empty()) statements.push_back("ALTER TABLE " + table + " ADD (" + texts + ")");
    }
    return statements;
}

void CUpgradeCodeOracle2024::CreateObjectMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                     const std::string& dbUser, const std::string& fromTable,
                                                     const std::string& toClass, const std::string& middleTable)
{
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, true, Form());
}

void CUpgradeCodeOracle2024::CreateCodeMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                   const std::string& dbUser, const std::string& fromTable,
                                                   const std::string& toClass, const std::string& middleTable,
                                                   int32_t&)
{
    // The class id is not used: every row of fromTable gets a middle row.
    BuildMiddleTable(connection, dbName, dbUser, fromTable, toClass, middleTable, false, Form());
}

void CUpgradeCodeOracle2024::CreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                                             std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // No clause follows the column list.
    RunCreateCodeTable(connection, className, propertyNames, fields, "");
}

void CUpgradeCodeOracle2024::AddCodeTableColumns(const ConnectionPtr& connection, const std::string& className,
                                                 std::vector<std::string>& propertyNames, const FieldDict& fields)
{
    // Oracle takes several columns in one list: ADD (c1 t1,c2 t2).
    const std::string table = CSqlIdentifier::Check("t_" + className);
    std::string texts;
    for (const std::string& column : CodeTableColumns(propertyNames, fields, ""))
        texts += (texts.empty() ? "" : ",") + column;
    // No statement runs when the dictionary knows none of the names.
    if (!texts.empty()) CMigrationSql::ExecuteInTurn(connection, {"ALTER TABLE " + table + " ADD (" + texts + ")"});
}

void CUpgradeCodeOracle2024::InsertCodeTableData(const ConnectionPtr& connection, const std::string& dbName,
                                                 const std::string& dbUser, const std::string& fromTable,
                                                 const std::string& toTable, const std::string& middleTable,
                                                 int32_t& classId, const PropertyList& properties)
{
    // Oracle's 2024 code table also holds rows without a class id, which
    // belong to every class.
    std::string where = " WHERE f.db_classid=" + std::to_string(classId);
    // For example, class id 12 with code2_code gives " WHERE f.db_classid=12 or f.db_classid is
    // null"; other tables keep only the equality.
    if (CStringHelper::StringCompare(fromTable, "code2_code", false) == 0) where += " or f.db_classid is null";
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.db_id=m.source_object_id",
                             where, properties, Form());
}

void CUpgradeCodeOracle2024::InsertObjectData(const ConnectionPtr& connection, const std::string& dbName,
                                              const std::string& dbUser, const std::string& fromTable,
                                              const std::string& toTable, const std::string& middleTable,
                                              const PropertyList& properties)
{
    // Request rows join on obj_id, matching the OBJ_ID key in Form(), and no condition is added,
    // so every row with a middle row is copied.
    InsertThroughMiddleTable(connection, dbName, dbUser, fromTable, toTable, middleTable, "f.obj_id=m.source_object_id",
                             "", properties, Form());
}

void CUpgradeCodeOracle2024::InsertRequestLink(const ConnectionPtr& connection, const std::string& dbName,
                                               const std::string& dbUser, const std::string& roleAClass,
                                               const std::string& roleAMiddleTable, const std::string& roleBClass,
                                               const std::string& roleBMiddleTable, const std::string& link)
{
    // These separators produce "seq_id_link.nextval, 'link' as internal_name" and "as
    // roleb_internal_name ,c.name".
    InsertLink(connection, dbName, dbUser, roleAClass, roleAMiddleTable, roleBClass, roleBMiddleTable, link, Form(),
               ", ", " ,");
}

std::string CUpgradeCodeOracle2024::GetFieldType(const std::string& propertyType)
{
    // Reads cfg/database/property_type_map/oracle.json below the root path.
    return FieldTypeFromMap("oracle.json", propertyType, "CUpgradeCodeOracle2024::GetFieldType");
}

std::string CUpgradeCodeOracle2024::GenerateConvertValueSQL(const std::string& propertyType,
                                                            const std::string& expression)
{
    // Date and time types go through TO_DATE with the given format, and number types through
    // TO_NUMBER. For example, int32 with f.amount gives TO_NUMBER(f.amount).
    static const std::vector<Conversion> table = {
        {"date", "TO_DATE(", ", 'YYYY-MM-DD HH24:MI:SS')"}, {"datetime", "TO_DATE(", ", 'YYYY-MM-DD HH24:MI:SS')"},
        {"time", "TO_DATE(", ", 'YYYY-MM-DD HH24:MI:SS')"}, {"int8", "TO_NUMBER(", ")"},
        {"int16", "TO_NUMBER(", ")"},                        {"int32", "TO_NUMBER(", ")"},
        {"money", "TO_NUMBER(", ")"},                        {"int64", "TO_NUMBER(", ")"},
        {"primary_key", "TO_NUMBER(", ")"},                  {"float32", "TO_NUMBER(", ")"},
        {"float64", "TO_NUMBER(", ")"}};
    return ConvertByTable(table, propertyType, expression);
}

std::string CUpgradeCodeOracle2024::GetQualifiedTableName(const std::string&, const std::string& dbUser,
                                                          const std::string& table)
{
    // The database name plays no part; tables are qualified by the user.
    return CDialectOracle::GetQualifiedTableName(dbUser, table);
}

void CUpgradeCodeOracle2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                      const std::string& personTable)
{
    CDialectOracle::UpdateCreatorAndModifier(connection, table, personTable);
}

std::string CUpgradeCodeOracle2024::GenerateFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                                         const std::shared_ptr<CJsonObject>& property)
{
    // The failure record of a bad property item cites this line.
    return BuildFromTableSQL(connection, alias, property, Form());
}
