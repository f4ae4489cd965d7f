#include "PlatformCall.h"

#include "LoggedFailure.h"

#include "kel/exception.h"

void CPlatformCall::Check(const CKELStatus& status, const std::string& call, const char* function)
{
    if (status.Failed()) FailLogged(function, call, status.GetErrorCode());
}
