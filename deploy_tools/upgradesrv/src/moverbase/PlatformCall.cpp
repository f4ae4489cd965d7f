/*
 * Hands a failed platform status to FailLogged with the call's name and error code, and runs work
 * between a checked begin and commit, so the commit only follows a normal return.
 */
#include "PlatformCall.h"

#include "LoggedFailure.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"

void CPlatformCall::Check(const CKELStatus& status, const std::string& call, const char* function)
{
    if (status.Failed()) FailLogged(function, call, status.GetErrorCode());
}

void CPlatformCall::InTransaction(CHandlerContext& context, const char* function, const std::function<void()>& work)
{
    CTransaction transaction(context.GetTransaction());
    Check(transaction.BeginTrans(), "CTransaction::BeginTrans", function);
    work();
    Check(transaction.CommitTrans(), "CTransaction::CommitTrans", function);
}
