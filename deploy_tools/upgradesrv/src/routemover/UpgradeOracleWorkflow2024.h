#pragma once
// Oracle form of the workflow instance SQL layer (database type 2).
#include "UpgradeDatabaseWorkflow2024.h"

class CUpgradeOracleWorkflow2024 : public CUpgradeDatabaseWorkflow2024 {
public:
    using CUpgradeDatabaseWorkflow2024::CUpgradeDatabaseWorkflow2024;
    ~CUpgradeOracleWorkflow2024() override;

    void InsertDelegateDataMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser) override;
};
