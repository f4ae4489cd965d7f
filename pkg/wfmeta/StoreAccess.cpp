/*
 * Stores the Conner and the logger; a null logger becomes a no-op one, so fail can always log.
 */
#include "pkg/wfmeta/StoreAccess.h"

namespace wfmeta {

StoreAccess::StoreAccess(rdb::Conner& conner, logging::LoggerPtr logger)
    : m_conner(conner), m_logger(logger ? std::move(logger) : logging::NewNopLogger())
{
}

errorhandler::Error StoreAccess::fail(const char* message, errorhandler::Error err)
{
    m_logger->ErrErr(message, err);
    return err;
}

}  // namespace wfmeta
