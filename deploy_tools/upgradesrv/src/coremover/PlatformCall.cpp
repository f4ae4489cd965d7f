/*
 * Turns a failed platform status into an error log and an exception with the same code, prefixed
 * by the call's name.
 */
#include "PlatformCall.h"

#include "kel/exception.h"
#include "kel/log.h"

void CPlatformCall::Check(const CKELStatus& status, const std::string& call, const char* function)
{
    if (status.Succeeded()) return;
    const std::string text = call + KELHrText(status.GetErrorCode());
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, text);
    throw CKELException(status.GetErrorCode(), text);
}
