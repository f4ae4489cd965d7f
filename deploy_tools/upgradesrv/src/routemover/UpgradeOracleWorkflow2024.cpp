#include "UpgradeOracleWorkflow2024.h"

CUpgradeOracleWorkflow2024::~CUpgradeOracleWorkflow2024() = default;

void CUpgradeOracleWorkflow2024::InsertDelegateDataMiddleTable(const ConnectionPtr& connection,
                                                               const std::string& dbName, const std::string& dbUser)
{
    // LISTAGG needs its WITHIN GROUP clause on the Oracle releases installations run.
    WriteDelegateData(connection, dbName, dbUser,
                      "(SELECT LISTAGG(WORKFLOW_META_TEMPLATE_ID, ', ') WITHIN GROUP (ORDER BY WORKFLOW_META_TEMPLATE_ID)",
                      ")");
}
