#pragma once
#include "pkg/errors/Error.h"

#include <string>
#include <vector>

namespace setupkit::language {

struct LanguageInfo {
    std::string preferred;
    std::vector<std::string> supported;
};

// The installation's preferred and supported languages from etcd. Without a
// reachable etcd (or without "supportted_languages") both are empty, no error.
errorhandler::Result<LanguageInfo> GetLanguageInfo();

}  // namespace setupkit::language
