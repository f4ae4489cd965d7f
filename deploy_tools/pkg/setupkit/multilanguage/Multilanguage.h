#pragma once
// The operating system's language.
#include "pkg/errors/Error.h"

#include <string>
#include <vector>

namespace setupkit::multilanguage {

// Detects the language and keeps the first entry as the system language ("en-us"
// when none is detected).
void Init();
std::string SystemLanguage();
// The first non-empty list of a detector; an error beginning "not detected" and
// naming the variables read when none yields one.
// The detector here reads the locale of LC_ALL, else LANG ("zh_CN.UTF-8" -> "zh-cn").
errorhandler::Result<std::vector<std::string>> GetOSInstalledLanguages();

}  // namespace setupkit::multilanguage
