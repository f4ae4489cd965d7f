#pragma once
// How to reach one database, as the installation records it and as the
// strategy libraries receive it.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <string>

namespace rdb {

using errorhandler::Error;
using errorhandler::Result;

struct ConnectionParam {
    std::string windows_connection_string;
    std::string linux_connection_string;
    int64_t connection_timeout = 0;
    std::string dsn;
    std::string pwd;  // the stored form of the password, except just before a connection is opened
    int64_t query_timeout = 0;
    std::string uid;
    std::string charset;
    std::string character_code;
    std::string connection_string_for_dotnet;
    std::string driver;
};

struct ConnectionConfig {
    std::string connection_mode;  // "ODBC"
    ConnectionParam connection_param;
    std::string database_type;  // "DM", "ORACLE", "PostgreSQL" or "SQLServer"
};

// The record under which the installation keeps a connection configuration in etcd.
struct ConnectionCfg {
    ConnectionConfig content;
    std::map<std::string, std::string> description;
    std::map<std::string, std::string> display_name;
    std::map<std::string, std::string> extra;
};

// JSON with the members in their fixed order; none left out when empty.
void to_json(nlohmann::ordered_json& j, const ConnectionParam& p);
void to_json(nlohmann::ordered_json& j, const ConnectionConfig& c);
void to_json(nlohmann::ordered_json& j, const ConnectionCfg& c);
std::string ToJSON(const ConnectionConfig& c);
std::string ToJSON(const ConnectionCfg& c);

// Decoding: unknown members are ignored, missing members stay empty, a member of
// the wrong kind is an error.
Result<ConnectionConfig> ParseConnectionConfig(const std::string& text);
Result<ConnectionCfg> ParseConnectionCfg(const std::string& text);
Error FromJSON(const nlohmann::json& j, ConnectionConfig& out);

}  // namespace rdb
