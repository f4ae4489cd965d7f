/*
 * Oracle form of the migration SQL layer. It supplies Oracle column types, the literal prefix,
 * sequence syntax and row limiting to the shared builders of CUpgradeDatabase2024. Table checks,
 * name qualification and creator/modifier updates are forwarded to CDialectOracle. The five
 * middle-table creators differ only in the kind they pass, and all use the same type table.
 */
#include "UpgradeOracle2024.h"

#include "DialectOracle.h"

#include "kel/database.h"
#include "kel/sqlidentifier.h"

#include "kel/string.h"

const CUpgradeDatabase2024::ColumnTypes& CUpgradeOracle2024::Types()
{
    // Ten entries in a fixed order, the same order as the PostgreSQL table, which uses bigint,
    // varchar and smallint where this one uses number(19,0), nvarchar2 and int.
    static const ColumnTypes types{
        "int",            "nvarchar2(56)",  "number(19,0)",   "int",            "nvarchar2(20)",
        "nvarchar2(256)", "nvarchar2(255)", "nvarchar2(256)", "nvarchar2(128)", "int DEFAULT 0"};
    return types;
}

bool CUpgradeOracle2024::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    return CDialectOracle::ExistTable(connection, tableName);
}

void CUpgradeOracle2024::CreateClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Class, Types());
}

void CUpgradeOracle2024::CreateFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::FileClass, Types());
}

std::string CUpgradeOracle2024::GeneratePropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                                    const std::shared_ptr<CJsonObject>& property)
{
    // String values get the N' national-character literal prefix. The form is built once and
    // shared by every call.
    static const PropertySqlForm form{"N'", false, "CUpgradeOracle2024::GeneratePropertySQL"};
    return BuildPropertySQL(connection, alias, property, form);
}

void CUpgradeOracle2024::CreateLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::Link, Types());
}

void CUpgradeOracle2024::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                  const std::string& personTable)
{
    CDialectOracle::UpdateCreatorAndModifier(connection, table, personTable);
}

void CUpgradeOracle2024::ResetSequence(const ConnectionPtr& connection, const std::string& sequence, int64_t value)
{
    // The name is checked before it is spliced into the select and the DDL; only the check matters
    // here, its return value is not used.
    CSqlIdentifier::Check(sequence);
    // RebaseSequence gets the nextval query, the target value and the drop/create pair. The
    // recreated sequence starts one above value, e.g. value 1200 gives START WITH 1201, stepping
    // by 1 without cycling.
    RebaseSequence(connection, "SELECT " + sequence + ".nextval from dual", value,
                   {"DROP SEQUENCE " + sequence,
                    "CREATE SEQUENCE " + sequence + " START WITH " + std::to_string(value + 1) +
                        " INCREMENT BY 1 NOCYCLE CACHE 3"});
}

std::string CUpgradeOracle2024::GetBoolLiteral(const std::string& text)
{
    return BoolLiteral(text, DBTYPE_ORACLE);
}

std::string CUpgradeOracle2024::GetQualifiedTableName(const std::string&, const std::string& dbUser,
                                                      const std::string& table)
{
    // The database name is ignored, since qualification is by user (schema) only.
    return CDialectOracle::GetQualifiedTableName(dbUser, table);
}

std::string CUpgradeOracle2024::GetSequenceNextValueSql(const std::string& sequence)
{
    // Oracle reads a sequence's next value as name.nextval; the name is checked first.
    return CSqlIdentifier::Check(sequence) + ".nextval";
}

void CUpgradeOracle2024::CreateIndex(const ConnectionPtr& connection, const std::string& table,
                                     const std::string& indexName, const std::string& columns)
{
    RunCreateIndex(connection, table, indexName, columns, "");
}

void CUpgradeOracle2024::CreateHClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HClass, Types());
}

void CUpgradeOracle2024::CreateHLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HLink, Types());
}

std::string CUpgradeOracle2024::GetFileTypeSql(const std::string& alias)
{
    // With no alias the bare column is used; otherwise the alias is checked and prefixed.
    const std::string c = alias.empty() ? std::string("name") : CSqlIdentifier::Check(alias) + ".name";
    // INSTR with start -1 searches from the end, so the extension is whatever follows the last
    // dot, kept only when it is at most 20 characters long. Example: 'part.v2.prt' has length 11
    // and its last dot at 8, giving 11-8=3, so 'prt'. A name without a dot gives N''.
    return "CASE WHEN INSTR(" + c + ", N'.', -1, 1) > 0 AND (Length(" + c + ")-INSTR(" + c +
           ", N'.', -1, 1) <=20) THEN SUBSTR(" + c + ", INSTR(" + c + ", N'.', -1, 1) + 1) ELSE N'' END AS file_type";
}

void CUpgradeOracle2024::CreateHFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName)
{
    CreateMiddleTable(connection, tableName, MiddleTableKind::HFileClass, Types());
}

std::string CUpgradeOracle2024::QueryFirstInternalName(const ConnectionPtr& connection, const std::string& table)
{
    // rownum <= 1 stops after one row in no set order, so any row's internal name may come back.
    // CheckQualified admits a schema-qualified name.
    return QueryFirstText(connection,
                          "SELECT INTERNAL_NAME FROM " + CSqlIdentifier::CheckQualified(table) + " WHERE rownum <= 1");
}
