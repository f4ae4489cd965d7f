/*
 * Returns an empty error for any logger, null included, changing nothing.
 */
#include "deploy_tools/pkg/setupkit/console/Console.h"

namespace setupkit::console {

errorhandler::Error SetConsoleMode(logging::Logger* /*logger*/) { return {}; }

}  // namespace setupkit::console
