#pragma once
// Reads one workflow element back from "workflow_meta_element".
//
// Typical use:
//   wfmeta::OdbcQuery q = wfmeta::NewQueryWithConner(wrapper.GetConner(), logger);
//   auto e = q.QueryElementByObjid(id);
//   if (e.err) { ... } else if (!e.value.record) { ... not stored ... }
//
// The statement follows CurrentDatabaseType (Statements.h); the query begins,
// commits and rolls back nothing. A failure is logged once (a fixed message, the
// error as cause) and returned.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"
#include "pkg/wfmeta/Record.h"
#include "pkg/wfmeta/StoreAccess.h"

#include <memory>
#include <string>

namespace rdb {
class Conner;
}

namespace wfmeta {

// A stored element: its record and the content column's text as stored. No
// record when no row holds the id.
struct StoredElement {
    std::shared_ptr<ElementRecorder> record;
    std::string content;
};

class OdbcQuery : private StoreAccess {
public:
    OdbcQuery(rdb::Conner& conner, logging::LoggerPtr logger);

    // The element of the object id (the first row), its columns read as they
    // are stored: NULL texts as empty, a default_instance_flag of "1" or
    // "true" as 1 and anything else as 0, the UI information as far as it is a
    // JSON object, a date-time that is not one as the zero time. A NULL
    // owner_type, an element type that is not one of the six, or content that is
    // not a document of its type, is an error.
    errorhandler::Result<StoredElement> QueryElementByObjid(const std::string& objid);
};

OdbcQuery NewQueryWithConner(rdb::Conner& conner, logging::LoggerPtr logger);

}  // namespace wfmeta
