#pragma once
// Makes the workflow instance SQL layer for a database type (1 SQL Server,
// 2 Oracle, 3 PostgreSQL) over the migration SQL layer of the same type.
#include <cstdint>
#include <memory>

class CUpgradeDatabase2024;
class CUpgradeDatabaseWorkflow2024;
enum DBType : int32_t;  // kel/database.h

class CUpgradeDatabaseWorkflow2024Factory {
public:
    // A new object on every call. Any other type: an "errormsg" record and
    // CKELException 0xA4C00110 "Not supported database type. dbType=" + type.
    static std::shared_ptr<CUpgradeDatabaseWorkflow2024> CreateUpgradeDatabase(
        DBType dbType, const std::shared_ptr<CUpgradeDatabase2024>& layer);
};
