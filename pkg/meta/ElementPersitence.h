#pragma once
// Writes element records into the configuration database's "meta_element"
// table (which must exist).
//
// Typical use (inside the caller's transaction):
//   meta::CurrentDatabaseType = "POSTGRESQL";
//   auto rec = meta::NewClassRecord(1);
//   meta::ElementPersitence store = meta::NewElementPersitenceWithConner(wrapper.GetConner(), logger);
//   if (errorhandler::Error err = store.Store(*rec)) { ... }
//
// Neither operation begins, commits or rolls back a transaction. A failure is
// logged once (the fixed message and the error as its cause) and returned.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"
#include "pkg/meta/Statements.h"
#include "pkg/meta/model/Record.h"

#include <functional>
#include <string>
#include <vector>

namespace rdb {
class Conner;
class Value;
}

namespace meta {

class ElementPersitence {
public:
    ElementPersitence(rdb::Conner& conner, logging::LoggerPtr logger);

    // Inserts the record as a new row; sets its CreationDate to now. The last
    // modification is written as the zero date-time, the last modifier empty.
    errorhandler::Error Store(ElementRecorder& record);
    // Rewrites the row of the record's owner type, kind, name and current state
    // with the record's document, moving it to newState; sets the record's
    // LastmodifyDate to now and leaves its State as it was. No matching row is
    // no error.
    errorhandler::Error Update(ElementRecorder& record, const std::string& newState);

private:
    // Encodes the record's element and runs the statement with the values made
    // from the document; each failure is logged with its message.
    errorhandler::Error write(const ElementRecorder& record, const char* encodeFailure,
                              const StatementTable& statement,
                              const char* writeFailure,
                              const std::function<std::vector<rdb::Value>(std::string json)>& values);

    rdb::Conner& m_conner;
    logging::LoggerPtr m_logger;
};

ElementPersitence NewElementPersitenceWithConner(rdb::Conner& conner, logging::LoggerPtr logger);

}  // namespace meta
