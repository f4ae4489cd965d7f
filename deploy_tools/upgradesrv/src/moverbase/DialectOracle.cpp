/*
 * Writes the Oracle form of three migration statements: a table-existence check, a user-qualified
 * table name, and the creator and modifier id fill. Table identifiers are checked before being
 * spliced in, and the text is run through CMigrationSql.
 */
#include "DialectOracle.h"

#include "MigrationSql.h"

#include "kel/sqlidentifier.h"
#include "kel/string.h"

bool CDialectOracle::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    std::string upper = tableName;
    // Upper-casing both sides makes the lookup case-insensitive, so "t_part" and "T_Part" both
    // match T_PART.
    CStringHelper::ToUpper(upper);
    return CMigrationSql::QueryHasRows(connection, "SELECT * FROM USER_OBJECTS WHERE UPPER(OBJECT_NAME) = ?",
                                       "OBJECT_NAME", upper);
}

std::string CDialectOracle::GetQualifiedTableName(const std::string& dbUser, const std::string& table)
{
    CSqlIdentifier::Check(table);
    // A plain user is left unquoted, so "old24" gives old24.T_PART and Oracle folds the case
    // itself.
    if (CSqlIdentifier::IsPlain(dbUser)) return dbUser + "." + table;
    // Oracle keeps an unquoted user name in upper case; the quoted form must be
    // written as it is stored.
    std::string user = dbUser;
    CStringHelper::ToUpper(user);
    return CSqlIdentifier::Quote(user, CSqlIdentifier::QuoteStyle::DoubleQuotes) + "." + table;
}

void CDialectOracle::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                              const std::string& personTable)
{
    CSqlIdentifier::Check(table);
    CSqlIdentifier::Check(personTable);
    // ROWNUM<=1 keeps each subquery to one person when names repeat. The EXISTS condition leaves
    // rows with no matching person as they were instead of setting them to NULL.
    CMigrationSql::ExecuteInTurn(
        connection, {"UPDATE " + table + " a SET CREATOR_OBJECT_ID=(SELECT b.OBJECT_ID FROM " + personTable +
                         " b WHERE b.NAME=a.CREATOR AND ROWNUM<=1)" + " WHERE EXISTS(SELECT 1 FROM " + personTable +
                         " b WHERE a.CREATOR=b.NAME)",
                     "UPDATE " + table + " a SET LASTMODIFIER_OBJECT_ID=(SELECT b.OBJECT_ID FROM " + personTable +
                         " b WHERE b.NAME=a.LASTMODIFIER AND ROWNUM<=1)" + " WHERE EXISTS(SELECT 1 FROM " +
                         personTable + " b WHERE a.LASTMODIFIER=b.NAME)"});
}
