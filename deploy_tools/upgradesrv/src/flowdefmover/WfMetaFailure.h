#pragma once
// How the workflow-template conversion reports a failure it detects itself: one
// error record (key "errormsg", level 40000, the caller's source file, line and
// qualified function; the text followed by "<hr=0x...>"), then CKELException
// with the code and the same text.
#include "LoggedFailure.h"
#include "kel/exception.h"

#include <cstdint>

namespace FlowDefCode {
// A participant or process definition that cannot be converted.
constexpr int32_t ConversionFailure = static_cast<int32_t>(0xA4C00000);
// The old definition of a template record is not in the upload.
constexpr int32_t TemplateFileNotExist = static_cast<int32_t>(0xA4C00048);
}  // namespace FlowDefCode

#define WFMETA_FAIL(function, text, code) ::FailLogged(__FILE__, __LINE__, function, text, code)
