#pragma once
// The statements that the SQL Server dialects of the migration SQL layers
// write alike.
#include <memory>
#include <string>

class CDBConnection;

class CDialectSQLServer {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;

    // A user table of that name in the connected database (the name bound).
    static bool ExistTable(const ConnectionPtr& connection, const std::string& tableName);
    // database + ".dbo." + table, the database name quoted when not plain;
    // the owner is not used there.
    static std::string GetQualifiedTableName(const std::string& dbName, const std::string& table);
    // Fills the NULL CREATOR_OBJECT_ID and LASTMODIFIER_OBJECT_ID of the
    // table from the persons of the same name, creator first.
    static void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                         const std::string& personTable);
};
