/*
 * Writes the SQL Server form of the table-existence check, the database-qualified name and the
 * creator and modifier id fill. It hands the built text to CMigrationSql.
 */
#include "DialectSQLServer.h"

#include "MigrationSql.h"

#include "kel/sqlidentifier.h"

bool CDialectSQLServer::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    // The name is bound as given, with no case change, unlike the Oracle and PostgreSQL forms.
    return CMigrationSql::QueryHasRows(connection, "select * from sysobjects where name=? and xtype='U'", "name",
                                       tableName);
}

std::string CDialectSQLServer::GetQualifiedTableName(const std::string& dbName, const std::string& table)
{
    CSqlIdentifier::Check(table);
    // The database name goes through bracket-style quoting, and dbo is always written as the
    // schema.
    return CSqlIdentifier::Quote(dbName, CSqlIdentifier::QuoteStyle::Brackets) + ".dbo." + table;
}

void CDialectSQLServer::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                                 const std::string& personTable)
{
    CSqlIdentifier::Check(table);
    CSqlIdentifier::Check(personTable);
    std::string creator;
    std::string modifier;
    // With distinct tables the target is aliased a so the conditions name its columns. When the
    // person table is the target itself, the unaliased columns refer to the updated rows and b is
    // the person side.
    if (table != personTable) {
        // Only ids still NULL are filled, so running it again keeps ids already set.
        creator = "UPDATE " + table + " SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM " + table + " a," + personTable +
                  " b" + " WHERE a.CREATOR_OBJECT_ID IS NULL AND a.CREATOR = b.NAME";
        modifier = "UPDATE " + table + " SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM " + table + " a," +
                   personTable + " b" + " WHERE a.LASTMODIFIER_OBJECT_ID IS NULL AND a.LASTMODIFIER = b.NAME";
    } else {
        creator = "UPDATE " + table + " SET CREATOR_OBJECT_ID=b.OBJECT_ID FROM " + personTable + " b" +
                  " WHERE CREATOR_OBJECT_ID IS NULL AND CREATOR = b.Name";
        modifier = "UPDATE " + table + " SET LASTMODIFIER_OBJECT_ID=b.OBJECT_ID FROM " + personTable + " b" +
                   " WHERE LASTMODIFIER_OBJECT_ID IS NULL AND LASTMODIFIER = b.Name";
    }
    CMigrationSql::ExecuteInTurn(connection, {creator, modifier});
}
