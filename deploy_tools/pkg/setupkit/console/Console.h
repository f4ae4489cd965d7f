#pragma once
#include "pkg/errors/Error.h"

namespace logging {
class Logger;
}

namespace setupkit::console {

// Clears the console's quick-edit mode. A terminal here has no such mode: the
// change succeeds without doing anything.
errorhandler::Error SetConsoleMode(logging::Logger* logger);

}  // namespace setupkit::console
