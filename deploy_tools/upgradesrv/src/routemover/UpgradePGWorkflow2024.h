#pragma once
// PostgreSQL form of the workflow instance SQL layer (database type 3).
#include "UpgradeDatabaseWorkflow2024.h"

class CUpgradePGWorkflow2024 : public CUpgradeDatabaseWorkflow2024 {
public:
    using CUpgradeDatabaseWorkflow2024::CUpgradeDatabaseWorkflow2024;
    ~CUpgradePGWorkflow2024() override;

    void InsertDelegateDataMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser) override;
    // The 2024 opinion table keeps the activity definition id as a number,
    // which PostgreSQL compares with the id-mapping table's text only cast.
    void InsertProcessToOpinionFromOpinionLink(const ConnectionPtr& connection, const std::string& dbName,
                                               const std::string& dbUser) override;
};
