/*
 * Holds the process logger in a static slot built on first use; GetLogger reads it and SetLogger
 * replaces it.
 */
#include "pkg/rt/Logger.h"

namespace rt {

namespace {
logging::LoggerSlot& Slot()
{
    static logging::LoggerSlot slot;
    return slot;
}
}  // namespace

logging::Logger& GetLogger() { return *GetLoggerPtr(); }
logging::LoggerPtr GetLoggerPtr() { return Slot().Get(); }
void SetLogger(logging::LoggerPtr logger) { Slot().Set(std::move(logger)); }

}  // namespace rt
