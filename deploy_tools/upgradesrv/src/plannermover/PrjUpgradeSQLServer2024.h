#pragma once
// SQL Server form of the project SQL layer (database type 1).
#include "PrjUpgradeDb2024.h"

class CPrjUpgradeSQLServer2024 : public CPrjUpgradeDb2024 {
public:
    void UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                               const std::string& dbUser, const std::string& dbName, const std::string& targetTable,
                               const std::string& middleTable) override;
};
