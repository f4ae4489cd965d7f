#include "DialectPG.h"

#include "MigrationSql.h"

#include "kel/sqlidentifier.h"
#include "kel/string.h"

bool CDialectPG::ExistTable(const ConnectionPtr& connection, const std::string& tableName)
{
    std::string name = tableName;
    CStringHelper::ToLower(name);
    return CMigrationSql::QueryHasRows(connection,
                                       "select c.relname from pg_class as c,pg_roles as o where c.relowner=o.oid and "
                                       "o.rolname=current_user and c.relkind='r' and c.relname = ?",
                                       "relname", name);
}

std::string CDialectPG::GetQualifiedTableName(const std::string& dbUser, const std::string& table)
{
    // PostgreSQL keeps an unquoted name in lower case; a quoted one must be
    // written as it is stored.
    std::string user = dbUser;
    CStringHelper::ToLower(user);
    CSqlIdentifier::Check(table);
    if (user == "postgres") return "public." + table;
    return CSqlIdentifier::Quote(user, CSqlIdentifier::QuoteStyle::DoubleQuotes) + "." + table;
}

void CDialectPG::UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                          const std::string& personTable)
{
    CSqlIdentifier::Check(table);
    CSqlIdentifier::Check(personTable);
    // One pass over the table, the persons joined by name: a person looked up
    // row by row is a scan of the person table per row. Of persons sharing a
    // name the one stored first counts, the one a scan of the table meets
    // first. Rows are matched to themselves by table and row address, which
    // every table has, whatever its key.
    const std::string persons =
        "(SELECT DISTINCT ON (NAME) NAME,OBJECT_ID FROM " + personTable + " ORDER BY NAME,ctid)";
    CMigrationSql::ExecuteInTurn(
        connection,
        {"UPDATE " + table +
         " a SET CREATOR_OBJECT_ID=CASE WHEN c.NAME IS NULL THEN a.CREATOR_OBJECT_ID ELSE c.OBJECT_ID END,"
         "LASTMODIFIER_OBJECT_ID=CASE WHEN l.NAME IS NULL THEN a.LASTMODIFIER_OBJECT_ID ELSE l.OBJECT_ID "
         "END FROM " +
         table + " x LEFT JOIN " + persons + " c ON x.CREATOR=c.NAME LEFT JOIN " + persons +
         " l ON x.LASTMODIFIER=l.NAME WHERE a.tableoid=x.tableoid AND a.ctid=x.ctid AND (c.NAME IS NOT "
         "NULL OR l.NAME IS NOT NULL)"});
}
