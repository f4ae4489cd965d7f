#pragma once
// The common way a strategy of this library ends on an error: the "errormsg"
// record text + "<hr=0x" + code + ">" under the strategy's operation, then
// CKELException with the code and the same text.
//
//   FailLogged("CUpgradeFavoriteMgrStrategy2024::Invoke", "Database data is not true! ...", kDataError);
#include <cstdint>
#include <string>

[[noreturn]] void FailLogged(const char* function, const std::string& text, int32_t code);
