/*
 * SQL Server variant of the delegation-data middle-table fill: it gives the base writer a FOR XML
 * PATH concatenation of the template ids, split into an opening and a closing fragment.
 */
#include "UpgradeSQLServerWorkflow2024.h"

CUpgradeSQLServerWorkflow2024::~CUpgradeSQLServerWorkflow2024() = default;

void CUpgradeSQLServerWorkflow2024::InsertDelegateDataMiddleTable(const ConnectionPtr& connection,
                                                                  const std::string& dbName, const std::string& dbUser)
{
    // Each id prefixed with ", ", concatenated, the first two characters removed.
    WriteDelegateData(connection, dbName, dbUser, "STUFF(   (SELECT ', ' + WORKFLOW_META_TEMPLATE_ID",
                      " FOR XML PATH(''), TYPE).value('.', 'NVARCHAR(MAX)'), 1, 2, '')");
}
