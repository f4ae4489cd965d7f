#pragma once
#include "pkg/errors/Error.h"

#include <string>

namespace config {

// The password of a stored form (failures logged through the program logger).
errorhandler::Result<std::string> DecodeDBPwd(const std::string& stored);

}  // namespace config
