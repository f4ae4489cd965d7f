#pragma once
// The statements that the Oracle dialects of the migration SQL layers write
// alike.
#include <memory>
#include <string>

class CDBConnection;

class CDialectOracle {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;

    // An object of any kind of that name owned by the connected user, the
    // name compared in upper case (bound).
    static bool ExistTable(const ConnectionPtr& connection, const std::string& tableName);
    // user + "." + table; a user that is not plain is quoted in upper case,
    // the form Oracle stores it in.
    static std::string GetQualifiedTableName(const std::string& dbUser, const std::string& table);
    // Sets CREATOR_OBJECT_ID and LASTMODIFIER_OBJECT_ID of every row whose
    // name matches a person (the first the database returns), creator first.
    static void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                         const std::string& personTable);
};
