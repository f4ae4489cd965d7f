#pragma once
// Makes the project SQL layer for a database type: 1 SQL Server, 2 Oracle,
// 3 PostgreSQL, each carrying a migration SQL layer of the same type.
#include <memory>

class CPrjUpgradeDb2024;
enum DBType : int32_t;  // kel/database.h

class CPrjUpgradeDatabase2024Factory {
public:
    // A new object on every call. Any other type: an "errormsg" record and
    // CKELException 0xA4C00110 "Not supported database type. dbType=" + type.
    static std::shared_ptr<CPrjUpgradeDb2024> CreateUpgradeDatabase(DBType dbType);
};
