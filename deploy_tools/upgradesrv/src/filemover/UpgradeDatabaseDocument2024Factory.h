#pragma once
// Makes the document SQL layer for a database type: 1 SQL Server, 2 Oracle,
// 3 PostgreSQL.
#include <memory>
#include <string>

class CDBConnection;
class CUpgradeDatabase2024;
class CUpgradeDatabaseDocument2024;
enum DBType : int32_t;  // kel/database.h

class CUpgradeDatabaseDocument2024Factory {
public:
    // A new object over the general SQL layer of the same type and the target
    // connection. Any other type: an "errormsg" record and CKELException
    // 0xA4C00110 "Not supported database type. dbType=" + type.
    static std::shared_ptr<CUpgradeDatabaseDocument2024> CreateUpgradeDatabase(
        DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& layer,
        const std::shared_ptr<CDBConnection>& connection, const std::string& dbName, const std::string& dbUser);
};
