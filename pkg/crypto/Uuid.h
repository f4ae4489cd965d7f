#pragma once
// Random (version 4) UUIDs in their 36-character text form.
#include "pkg/errors/Error.h"

#include <string>

namespace crypto {

// "xxxxxxxx-xxxx-4xxx-yxxx-xxxxxxxxxxxx" in lower case from the system's
// random source; an error when it gives no random bytes.
errorhandler::Result<std::string> NewUUID();

}  // namespace crypto
