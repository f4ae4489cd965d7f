#pragma once
// The common way the upgrade libraries end on an error they find themselves:
// one "errormsg" record under the operation, with the caller's file and line
// and the text followed by "<hr=0x" + code + ">", then CKELException with the
// code and the same text.
//
//   FailLogged("CUpgradeFavoriteMgrStrategy2024::Invoke", "Database data is not true! ...", kDataError);
#include <cstdint>
#include <source_location>
#include <string>

[[noreturn]] void FailLogged(const char* function, const std::string& text, int32_t code,
                             const std::source_location& where = std::source_location::current());
// The same for a helper that reports at the file and line its own caller gave it.
[[noreturn]] void FailLogged(const char* file, int line, const char* function, const std::string& text, int32_t code);
