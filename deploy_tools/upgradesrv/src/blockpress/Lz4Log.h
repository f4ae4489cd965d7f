#pragma once
// The error record every blockpress failure writes, with the caller's file and line.
#include "kel/log.h"

#include <cstddef>
#include <cstdint>
#include <string>

#define LZ4_LOG_ERROR(function, text) \
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, text)

// A liblz4 result code as the decimal text the records carry.
inline std::string Lz4Code(size_t code)
{
    return std::to_string(static_cast<uint64_t>(code));
}
