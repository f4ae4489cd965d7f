#pragma once
// The change handler on SQL Server: the ECN and ECR middle tables' DDL and the
// boolean literal; every other statement is the base's.
#include "ChangeDatabaseHandler2024.h"

class CChangeSQLServerHandler2024 : public CChangeDatabaseHandler2024 {
public:
    CChangeSQLServerHandler2024(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                                const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    CChangeSQLServerHandler2024(const CChangeSQLServerHandler2024& other);
    CChangeSQLServerHandler2024& operator=(const CChangeSQLServerHandler2024& other);
    ~CChangeSQLServerHandler2024() override;

    void CreateEcnMiddleTable(const std::string& table) override;
    void CreateEcrMiddleTable(const std::string& table) override;
    // "1" and "0".
    std::string GetBoolSqlValue(bool value) override;

private:
    static const MiddleTableTypes kTypes;
};
