/*
 * Logs the error text followed by its code's rendering, then throws that same text and code, so
 * the log and the exception agree.
 */
#include "LoggedFailure.h"

#include "kel/exception.h"
#include "kel/log.h"

void FailLogged(const char* function, const std::string& text, int32_t code)
{
    const std::string full = text + KELHrText(code);
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, full);
    throw CKELException(code, full);
}
