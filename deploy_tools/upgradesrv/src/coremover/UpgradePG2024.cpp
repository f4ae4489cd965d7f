/*
 * PostgreSQL form of the migration SQL layer. Its column types, literal form, nextval syntax,
 * LIMIT and POSITION-based file types feed the shared builders of CUpgradeDatabase2024. Table
 * checks, qualification and creator/modifier updates go to CDialectPG. It also overrides the class
 * middle-table build, which creates and fills the table, and offers ANALYZE as a separate
 * statistics refresh.
 */
#include "UpgradePG2024.h"

#include "DialectPG.h"

#include "kel/database.h"
#include "kel/sqlidentifier.h"

#include "kel/string.h"

namespace {

// Returns a lowered copy and leaves the argument unchanged.
std::string Lower(const std::string& text)
{
    std::string lower = text;
    CStringHelper::ToLower(lower);
    return lower;
}

}  // namespace

const CUpgradeDatabase2024::ColumnTypes& CUpgradePG2024::Types()
{
    // Same ten positions as the Oracle table, with bigint, varchar and smallint DEFAULT 0 in place
    // of number(19,0), nvarchar2 and int DEFAULT 0.
    static const ColumnTypes types{
        "int",          "varchar(56)",  "bigint",       "int",          "varchar(20)",
        "varchar(256)", "varchar(255)", "varchar(256)", "varchar(128)", "smallint DEFAULT 0"};
    return types;
}

bool CUpgradePG2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectPG::ExistTable(connection, tableName);
}

void CUpgradePG2024::CreateClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Class, Types());
}

void CUpgradePG2024::CreateFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::FileClass, Types());
}

std::string CUpgradePG2024::GeneratePropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                                const std::shared_ptr<CJsonObject>& property)
{
    // String values use a plain quote with no N prefix; the second field is true here and false in
    // the Oracle form.
    static const PropertySqlForm form{"'", true, "CUpgradePG2024::GeneratePropertySQL"};
    return BuildPropertySQL(connection, alias, property, form);
}

void CUpgradePG2024::CreateLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Link, Types());
}

void CUpgradePG2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                              const std::string& personTable)
{
    CDialectPG::UpdateCreatorAndModifier(connection, table, personTable);
}

void CUpgradePG2024::ResetSequence(const ConnectionPtr& connection, const std::string& sequence, int64_t value)
{
    CSqlIdentifier::Check(sequence);
    // The next value is read with nextval('name'). The recreated sequence starts at value+1 with a
    // cache of 3 and the default step, e.g. value 40 gives START WITH 41.
    RebaseSequence(connection, "SELECT nextval('" + sequence + "')", value,
                   {"DROP SEQUENCE " + sequence,
                    "CREATE SEQUENCE " + sequence + " START WITH " + std::to_string(value + 1) + " CACHE 3"});
}

std::string CUpgradePG2024::GetBoolLiteral(const std::string& text)
{
    return BoolLiteral(text, DBTYPE_POSTGRESQL);
}

std::string CUpgradePG2024::GetQualifiedTableName(const std::string&, const std::string& dbUser,
                                                  const std::string& table)
{
    // dbName is ignored; the user names the schema that holds the 2024 tables.
    return CDialectPG::GetQualifiedTableName(dbUser, table);
}

std::string CUpgradePG2024::GetSequenceNextValueSql(const std::string& sequence)
{
    // The checked name is lowered inside the quoted argument, e.g. Seq_A becomes nextval('seq_a').
    return "nextval('" + Lower(CSqlIdentifier::Check(sequence)) + "')";
}

void CUpgradePG2024::CreateIndex(const ConnectionPtr& connection, const std::string& table,
                                 const std::string& indexName, const std::string& columns)
{
    RunCreateIndex(connection, table, indexName, columns, "");
}

void CUpgradePG2024::CreateHClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HClass, Types());
}

void CUpgradePG2024::CreateHLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HLink, Types());
}

std::string CUpgradePG2024::GetFileTypeSql(const std::string& alias)
{
    const std::string c = alias.empty() ? std::string("name") : CSqlIdentifier::Check(alias) + ".name";
    // POSITION finds the first dot, so a name with several dots keeps everything after the first
    // one. Example: 'a.b.prt' has length 7 and its dot at 2, giving 7-2=5 ≤ 20, so SUBSTRING from
    // 3 returns 'b.prt'. A name without a dot gives ''.
    return "CASE   WHEN POSITION('.' IN " + c + ") > 0 AND LENGTH(" + c + ")-POSITION('.' IN " + c +
           ") <=20 THEN SUBSTRING(" + c + " FROM POSITION('.' IN " + c + ") + 1) ELSE  '' END AS file_type ";
}

void CUpgradePG2024::CreateHFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HFileClass, Types());
}

std::string CUpgradePG2024::QueryFirstInternalName(const ConnectionPtr& connection, const std::string& table)
{
    // LIMIT 1 returns one row in no set order; CheckQualified admits schema.table.
    return QueryFirstText(connection,
                          "SELECT INTERNAL_NAME  FROM " + CSqlIdentifier::CheckQualified(table) + " limit 1");
}

void CUpgradePG2024::CreateAndFillClassMiddleTable(const ConnectionPtr& connection, bool keepId,
                                                   const std::string& dbName, const std::string& dbUser,
                                                   const std::string& fromTable, const std::string& toClass,
                                                   const std::string& middleTable)
{
    // Creation runs as its own ExecuteInTurn batch before the fill, so FillClassMiddleTable finds
    // the table in place.
    ExecuteInTurn(connection, {BuildCreateMiddleTableSql(middleTable, MiddleTableKind::Class, Types(), false)});
    FillClassMiddleTable(connection, keepId, dbName, dbUser, fromTable, toClass, middleTable, nullptr, true);
}

void CUpgradePG2024::RefreshMiddleTableStatistics(const ConnectionPtr& connection, const std::string& middleTable)
{
    // The middle table name is checked before it is spliced into ANALYZE.
    ExecuteInTurn(connection, {"ANALYZE " + CSqlIdentifier::Check(middleTable)});
}
