#pragma once
// The values that the one-row and the batch statements bind for a record, in
// statement order, with the content and UI information written as JSON once.
#include "pkg/errors/Error.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/wfmeta/Record.h"

#include <string>

namespace wfmeta {

// A record's content and UI information as JSON. On failure `err` holds the
// error and `contentFailed` tells which of the two failed.
struct RowJson {
    std::string content;
    std::string uiInfo;
    errorhandler::Error err;
    bool contentFailed = false;
};
RowJson WriteRowJson(const ElementRecorder& record);
RowJson WriteRowJson(const LinkRecorder& record);

// object_id ... mark: 15 values.
rdb::Args InsertValues(const PersistenceBase& p, const RowJson& json);
rdb::Args InsertValues(const PersistenceLink& p, const RowJson& json);
// name, description, lastmodifier, lastmodify_datetime, content, ui_info, object_id.
rdb::Args UpdateValues(const PersistenceBase& p, const RowJson& json);
// roleb_object_id (when withRoleB), then as above.
rdb::Args UpdateValues(const PersistenceLink& p, const RowJson& json, bool withRoleB);

}  // namespace wfmeta
