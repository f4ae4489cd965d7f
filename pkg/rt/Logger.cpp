#include "pkg/rt/Logger.h"

#include <atomic>

namespace rt {

namespace {
std::shared_ptr<logging::Logger>& Slot()
{
    static std::shared_ptr<logging::Logger> slot = logging::NewNopLogger();
    return slot;
}
}  // namespace

logging::Logger& GetLogger() { return *GetLoggerPtr(); }

logging::LoggerPtr GetLoggerPtr() { return std::atomic_load(&Slot()); }

void SetLogger(logging::LoggerPtr logger)
{
    if (!logger) logger = logging::NewNopLogger();
    std::atomic_store(&Slot(), std::move(logger));
}

}  // namespace rt
