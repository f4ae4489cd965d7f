#include "deploy_tools/pkg/setupkit/AdminLogger.h"

#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"

#include <atomic>

namespace setupkit {

namespace {
std::shared_ptr<logging::Logger>& Slot()
{
    static std::shared_ptr<logging::Logger> slot = logging::NewNopLogger();
    return slot;
}
}  // namespace

logging::Logger& AdminLogger() { return *AdminLoggerPtr(); }
logging::LoggerPtr AdminLoggerPtr() { return std::atomic_load(&Slot()); }

void SetAdminLogger(logging::LoggerPtr logger)
{
    if (!logger) logger = logging::NewNopLogger();
    std::atomic_store(&Slot(), std::move(logger));
}

errorhandler::Error InitAPI(logging::LoggerPtr logger)
{
    SetAdminLogger(std::move(logger));
    if (errorhandler::Error e = db::Init()) {
        AdminLogger().ErrErr("db.Init", e);
        return e;
    }
    multilanguage::Init();
    return {};
}

}  // namespace setupkit
