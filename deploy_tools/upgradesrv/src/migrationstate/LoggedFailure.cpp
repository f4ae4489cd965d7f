/*
 * Writes one error record at the given file, line and function, then throws CKELException carrying
 * the code and that same text; the source_location overload only forwards its location here.
 */
#include "LoggedFailure.h"

#include "kel/exception.h"
#include "kel/log.h"

void FailLogged(const char* function, const std::string& text, int32_t code, const std::source_location& where)
{
    FailLogged(where.file_name(), static_cast<int>(where.line()), function, text, code);
}

void FailLogged(const char* file, int line, const char* function, const std::string& text, int32_t code)
{
    const std::string full = text + KELHrText(code);
    CLog::Print(file, line, function, "errormsg", KELLogLevel::Error, full);
    throw CKELException(code, full);
}
