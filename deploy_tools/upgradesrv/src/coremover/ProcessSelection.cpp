/*
 * Reads the process selection from the upgrade parameters and binds its date range to a statement.
 */
#include "ProcessSelection.h"

#include "kel/database.h"
#include "kel/exception.h"
#include "kel/json.h"

CProcessSelection CProcessSelection::Read(const std::shared_ptr<CJsonObject>& param)
{
    if (!param) throw CKELException(KELCode::JsonMemberNotExist, "json member [param] not exist!");
    CProcessSelection selection;
    selection.m_state = param->GetInt32Value("state");
    selection.m_from = param->GetPropertyStringValue("from").second;
    selection.m_to = param->GetPropertyStringValue("to").second;
    return selection;
}

bool CProcessSelection::HasDateRange() const
{
    // Both bounds are needed, so state 2 with only one date is treated like any other state.
    return m_state == 2 && !m_from.empty() && !m_to.empty();
}

void CProcessSelection::BindDates(CDatabaseWrapper& database) const
{
    // The order matters: the first placeholder gets "from" and the second gets "to", both under
    // the same name.
    database.AddDateParameter("creationdate", CDBVariantHelper::StringToDate(m_from));
    database.AddDateParameter("creationdate", CDBVariantHelper::StringToDate(m_to));
}
