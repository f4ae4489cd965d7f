#include "WfMetaFailure.h"

#include "kel/exception.h"
#include "kel/log.h"

int32_t FlowDefCode::GeneralFailure() { return CKELStatus::Fail().GetErrorCode(); }

void ThrowWfMetaFailure(const char* file, int line, const char* function, const std::string& text, int32_t code)
{
    const std::string full = text + KELHrText(code);
    CLog::Print(file, line, function, "errormsg", KELLogLevel::Error, full);
    throw CKELException(code, full);
}
