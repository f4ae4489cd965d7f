#pragma once
// The configuration database of the installed platform, reached through the
// etcd record "/vorn/plm/runtime/global/config_datasource", and the code-data
// step, which upgrades the code-management metadata there before it runs the
// strategy step "UpgradeCodeData".
//
// The database-type variables of the packages that pick statements by type
// (config, meta, wfmeta) are process-wide and read without locking; they are
// written through rdb::UseDatabaseType, which leaves a variable alone when it
// holds the type already. An installation has one configuration database, so
// after the first request no later one writes them.
#include "pkg/errors/Error.h"
#include "pkg/rdb/ConnectionConfig.h"

#include <memory>
#include <string>

namespace logging {
class Logger;
}
namespace rdb {
class DB;
}
namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;

// The record with its password decoded and the installation's ODBC driver in
// place of "${windows_driver}". Empty or missing: KELError {0xa4c000b5,
// "Connection config error", 1}.
Result<rdb::ConnectionCfg> getConfigdDBConnFromEtcd();
// A record's text as getConfigdDBConnFromEtcd turns it into the connection
// configuration (also the workflow-template step's reading of it).
Result<rdb::ConnectionCfg> DecodeConfigdRecord(const std::string& value);
// Readies a configuration read from an installation record for opening: its
// stored password decoded and the installation's ODBC driver in place of
// "${windows_driver}". A failure is logged and returned.
Error ReadyForOpen(rdb::ConnectionConfig& cfg, logging::Logger& log);

// Opens a new handle of the configuration database, which the caller closes
// when its request ends, and sets the database type of config and meta. Each
// request works on the handle it opened, so no other request can close it
// under it.
Result<std::shared_ptr<rdb::DB>> setDbInfoFromEtcd();

// POST /api/upgrade/func/upgrade_code_data.
void UpgradeCodeData(web::Context& c);

}  // namespace upgrade_api
