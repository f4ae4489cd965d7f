#pragma once
// The statements that the PostgreSQL dialects of the migration SQL layers
// write alike.
#include <memory>
#include <string>

class CDBConnection;

class CDialectPG {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;

    // An ordinary table of that name owned by the connected user, the name
    // looked up in lower case (bound).
    static bool ExistTable(const ConnectionPtr& connection, const std::string& tableName);
    // The user in lower case + "." + table, or "public." + table for the user
    // "postgres"; a user that is not plain is quoted.
    static std::string GetQualifiedTableName(const std::string& dbUser, const std::string& table);
    // Sets CREATOR_OBJECT_ID and LASTMODIFIER_OBJECT_ID of every row whose
    // name matches a person (of persons sharing a name, the one stored first)
    // in one statement.
    static void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                         const std::string& personTable);
};
