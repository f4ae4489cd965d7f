#pragma once
#include "pkg/errors/Error.h"

#include <string>

namespace setupkit::sd {

// The service-discovery type ("/vorn/plm/runtime/global/sd_type"); empty without
// a reachable etcd.
errorhandler::Result<std::string> GetSDType();

}  // namespace setupkit::sd
