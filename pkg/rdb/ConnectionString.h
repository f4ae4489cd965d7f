#pragma once
// ODBC connection strings made from a ConnectionConfig, and pooled handles
// opened with them. A connection string holds a password: it is never logged,
// returned in an error or shown.
#include "pkg/errors/Error.h"
#include "pkg/log/Logger.h"

#include <map>
#include <memory>
#include <string>

namespace rdb {

struct ConnectionConfig;
class DB;

// DSN form "dsn=...;uid=...;pwd=..." (with ";charset=", ";character_code=" and,
// for "PostgreSQL", ";MaxVarCharSize=0"), or the driver form: the windows
// connection string (the linux one when the windows one is empty, as the
// installations of this system record it), ";", "uid=...;pwd=...". Only the mode "ODBC" (any case) is
// known; without user and password: KELError 0xa4c000b5 "Connection config error".
// The user and password values are brace-quoted when they hold a character that
// would end or start an attribute, so they cannot add attributes.
errorhandler::Result<std::string> createConnectionString(const ConnectionConfig& cfg, logging::Logger& logger);

// A pooled handle with the configuration's connection string; connects lazily.
errorhandler::Result<std::shared_ptr<DB>> Open(const ConnectionConfig& cfg, logging::Logger& logger);

// Puts the driver name (or else the configuration's own "driver") in place of
// every "${windows_driver}" of the windows and linux connection strings;
// nothing when both are empty or the configuration is absent.
void SetDatabaseDriver(ConnectionConfig* cfg, const std::string& driver);

// Replaces every ${name} whose name is a key of the map; others stay as written.
std::string expandVariable(const std::string& text, const std::map<std::string, std::string>& values);

// The one quoting rule of attribute values in ODBC connection strings. A value
// must be quoted when it could end an attribute or start a quoted one: it holds
// ";", "{" or "}", or begins or ends with a blank (space, tab, CR or LF).
bool ConnectionValueNeedsQuoting(const std::string& value);
// The value as it stands between the braces of a quoted attribute value: "}" doubled.
std::string EscapeBracedConnectionValue(const std::string& value);
// A value as one attribute value: unchanged when it needs no quoting, else
// "{" + EscapeBracedConnectionValue(value) + "}".
std::string QuoteConnectionValue(const std::string& value);

}  // namespace rdb
