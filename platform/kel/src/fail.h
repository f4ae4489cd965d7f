#pragma once
// How the platform layer's own sources give up (inside the library only): an
// "errormsg" record of the function, then CKELException with the code and the
// text, the code's own text appended. The record names the caller's file
// and line.
#include <cstdint>
#include <source_location>
#include <string>

namespace kelinner {

[[noreturn]] void Fail(const char* function, const std::string& text, int32_t code,
                       const std::source_location& where = std::source_location::current());

}  // namespace kelinner
