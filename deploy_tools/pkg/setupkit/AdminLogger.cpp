/*
 * Holds the setup kit's logger in one lazily built slot that every accessor shares, and starts the
 * API in a fixed order.
 */
#include "deploy_tools/pkg/setupkit/AdminLogger.h"

#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"

namespace setupkit {

namespace {
logging::LoggerSlot& Slot()
{
    static logging::LoggerSlot slot;
    return slot;
}
}  // namespace

logging::Logger& AdminLogger() { return *AdminLoggerPtr(); }
logging::LoggerPtr AdminLoggerPtr() { return Slot().Get(); }
void SetAdminLogger(logging::LoggerPtr logger) { Slot().Set(std::move(logger)); }

errorhandler::Error InitAPI(logging::LoggerPtr logger)
{
    // Stored first because db::Init logs its own read and parse failures through AdminLogger.
    SetAdminLogger(std::move(logger));
    if (errorhandler::Error e = db::Init()) {
        AdminLogger().ErrErr("db.Init", e);
        return e;
    }
    multilanguage::Init();
    return {};
}

}  // namespace setupkit
