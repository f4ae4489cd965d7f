#pragma once
// Base64 in the standard and the URL-safe alphabets, and hex.
#include "pkg/errors/Error.h"

#include <string>
#include <string_view>

namespace crypto {

using errorhandler::Error;
using errorhandler::Result;

// Standard alphabet with "=" padding.
std::string EnCodeBase64(std::string_view bytes);
// URL-safe alphabet without padding.
std::string EnCodeRawURLBase64(std::string_view bytes);
// Pads the text with "=" to a multiple of 4, decodes it in the standard alphabet,
// and when that fails in the URL-safe alphabet (whose error is returned when both fail).
Result<std::string> DeCodeBase64(std::string_view text);
// Strict standard-alphabet decoding with padding, as a stream decoder reads it:
// carriage returns and line feeds are skipped, anything else outside the alphabet
// or misplaced padding is an error.
Result<std::string> DecodeStdBase64Stream(std::string_view text);

std::string HexEncode(std::string_view bytes);
Result<std::string> HexDecode(std::string_view text);

}  // namespace crypto
