#pragma once
// The change handler on PostgreSQL: the ECN and ECR middle tables' DDL and the
// boolean literal; every other statement is the base's.
#include "ChangeDatabaseHandler2024.h"

class CChangePGHandler2024 : public CChangeDatabaseHandler2024 {
public:
    CChangePGHandler2024(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                         const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    CChangePGHandler2024(const CChangePGHandler2024& other);
    CChangePGHandler2024& operator=(const CChangePGHandler2024& other);
    ~CChangePGHandler2024() override;

    void CreateEcnMiddleTable(const std::string& table) override;
    void CreateEcrMiddleTable(const std::string& table) override;
    // "-1" and "0", as the new model stores booleans.
    std::string GetBoolSqlValue(bool value) override;

private:
    static const MiddleTableTypes kTypes;
};
