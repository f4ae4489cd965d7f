/*
 * PostgreSQL variants of two workflow-layer steps; each passes dialect-specific SQL fragments to a
 * shared base writer.
 */
#include "UpgradePGWorkflow2024.h"

CUpgradePGWorkflow2024::~CUpgradePGWorkflow2024() = default;

void CUpgradePGWorkflow2024::InsertDelegateDataMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                                           const std::string& dbUser)
{
    // string_agg joins the template ids with ", "; the second fragment closes the subquery the
    // first one opens.
    WriteDelegateData(connection, dbName, dbUser, "(SELECT string_agg(WORKFLOW_META_TEMPLATE_ID, ', ')", ")");
}

void CUpgradePGWorkflow2024::InsertProcessToOpinionFromOpinionLink(const ConnectionPtr& connection,
                                                                   const std::string& dbName, const std::string& dbUser)
{
    WriteProcessToOpinionFromOpinionLink(connection, dbName, dbUser, "CAST(TOPN.wfactivity_def_id AS TEXT)");
}
