#pragma once
// SQL Server form of the workflow instance SQL layer (database type 1).
#include "UpgradeDatabaseWorkflow2024.h"

class CUpgradeSQLServerWorkflow2024 : public CUpgradeDatabaseWorkflow2024 {
public:
    using CUpgradeDatabaseWorkflow2024::CUpgradeDatabaseWorkflow2024;
    ~CUpgradeSQLServerWorkflow2024() override;

    void InsertDelegateDataMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser) override;
};
