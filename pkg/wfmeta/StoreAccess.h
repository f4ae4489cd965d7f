#pragma once
// What the store's writer and reader share: the Conner they run on and the
// logger that records each failure once.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"

namespace rdb {
class Conner;
}

namespace wfmeta {

class StoreAccess {
protected:
    // No logger: failures are not logged.
    StoreAccess(rdb::Conner& conner, logging::LoggerPtr logger);
    // Logs the failure with the fixed message and gives the error back.
    errorhandler::Error fail(const char* message, errorhandler::Error err);

    rdb::Conner& m_conner;
    logging::LoggerPtr m_logger;
};

}  // namespace wfmeta
