#pragma once
// The logger slot of the setup-kit packages and the REST API, and their start-up.
#include "pkg/log/Logger.h"

namespace setupkit {

logging::Logger& AdminLogger();
logging::LoggerPtr AdminLoggerPtr();
void SetAdminLogger(logging::LoggerPtr logger);

// Stores the logger as AdminLogger, loads the database-type table (a failure is
// logged as "db.Init" and returned) and detects the system language.
errorhandler::Error InitAPI(logging::LoggerPtr logger);

}  // namespace setupkit
