#pragma once
// Text of a legacy code page (GB18030, GBK, Big5, ...) brought to UTF-8 through
// the C library's converters. Strict: a byte sequence that is not valid in the
// source encoding, or one cut off at the end, is an error naming its offset;
// nothing is replaced or dropped.
#include "pkg/errors/Error.h"

#include <string>
#include <string_view>

namespace encoding {

// The bytes as UTF-8; an encoding the C library does not know is an error.
errorhandler::Result<std::string> DecodeToUtf8(std::string_view bytes, const std::string& encoding);

}  // namespace encoding
