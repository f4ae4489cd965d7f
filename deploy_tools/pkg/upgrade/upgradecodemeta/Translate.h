#pragma once
// Labels of the 2024 client configuration (simplified Chinese) as the language
// maps of metadata elements, for the language of the run.
//
// Typical use:
//   auto names = upgradecodemeta::transformMultilanguage("zh-tw", "物料编码");
//   if (names.err) { ... names.value is the starting map ... }
//
// "zh-tw" runs the converter "opencc" (found on PATH, started with an argument
// vector); "en-us" asks the translation web service at the address of the
// setting UPGRADE_TRANSLATE_ADDRESS (default the public service) with the key of
// GOOGLE_TRANSLATE_API_KEY, both read at each call. The key travels in the
// request only: it never appears in a log record or an error text. An answer
// that is not 2xx, or that holds no translation, is a failure. Every failure is
// logged through the program logger and returned with the starting map
// {"zh-cn": label, "zh-tw": "", "en-us": ""}.
#include "pkg/errors/Error.h"
#include "pkg/meta/model/Json.h"

#include <string>

namespace upgradecodemeta {

inline constexpr const char* kTranslateKeyEnv = "GOOGLE_TRANSLATE_API_KEY";
inline constexpr const char* kTranslateAddressEnv = "UPGRADE_TRANSLATE_ADDRESS";
inline constexpr const char* kDefaultTranslateAddress = "https://translation.googleapis.com";

// A map with exactly the keys "zh-cn", "zh-tw" and "en-us".
errorhandler::Result<meta::TextMap> transformMultilanguage(const std::string& language, const std::string& label);

}  // namespace upgradecodemeta
