#pragma once
// Makes the signature SQL layer for a database type: 1 SQL Server, 2 Oracle,
// 3 PostgreSQL, over the general SQL layer made for the same type, the target
// connection and the 2024 database's name and user.
#include <cstdint>
#include <memory>
#include <string>

class CDBConnection;
class CUpgradeDatabase2024;
class CUpgradeDatabaseSignature2024;
enum DBType : int32_t;  // kel/database.h

class CUpgradeDatabaseSignature2024Factory {
public:
    // A new object on every call. Any other type: an "errormsg" record and
    // CKELException 0xA4C00110 "Not supported database type. dbType=" + type.
    static std::shared_ptr<CUpgradeDatabaseSignature2024> CreateUpgradeDatabase(
        DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
        const std::shared_ptr<CDBConnection>& connection, const std::string& dbName, const std::string& dbUser);
};
