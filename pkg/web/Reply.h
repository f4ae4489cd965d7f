#pragma once
// The request language and the error-record replies.
#include "pkg/errors/Error.h"

#include <string>

namespace web {
class Context;
}

namespace webfrm {
// The header "X-VORN-Lang"; "zh-cn" when it is missing, empty or "null".
std::string GetLanguage(const web::Context& c);
}  // namespace webfrm

namespace kelwebserverhelper {

using errorhandler::Error;
using errorhandler::KELError;

// Level to HTTP status: 1 -> 500, 2 -> 403, 3 -> 200; other levels -> 500.
int KELError2HTTPStatus(uint32_t level);
// {"code":"0x%X", "error":"<text form>", "level":%d, "solution": ""}
std::string KELError2JSON(const std::string& language, const KELError& record);
// A KELError (or an error wrapping one) answers with the status of its level;
// any other error becomes the record {0xa4c00000, text, 1, 0} with the given status.
void RespondError(web::Context& c, int status, const Error& err);

}  // namespace kelwebserverhelper
