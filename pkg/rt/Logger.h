#pragma once
// The process's default logger slot, handed out by GetLogger. Start-up stores
// the console logger here; until then it writes nothing.
#include "pkg/log/Logger.h"

namespace rt {

logging::Logger& GetLogger();
logging::LoggerPtr GetLoggerPtr();
void SetLogger(logging::LoggerPtr logger);

}  // namespace rt
