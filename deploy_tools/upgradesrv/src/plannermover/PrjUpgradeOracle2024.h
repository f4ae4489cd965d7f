#pragma once
// Oracle form of the project SQL layer (database type 2).
#include "PrjUpgradeDb2024.h"

class CPrjUpgradeOracle2024 : public CPrjUpgradeDb2024 {
public:
    void UpdateWorkReportHours(const ConnectionPtr& connection, const std::string& fromTable,
                               const std::string& dbUser, const std::string& dbName, const std::string& targetTable,
                               const std::string& middleTable) override;
};
