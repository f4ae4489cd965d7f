/*
 * Converts connection configurations and their etcd records between the structs and JSON text.
 * Encoding goes through the ordered_json to_json overloads: the library nests them, so a
 * ConnectionCfg's content reaches the ConnectionConfig overload and then the ConnectionParam one,
 * and ToJSON dumps the result on one line. Decoding parses with exceptions off. FromJSON and the
 * web Bind helpers then fill the members one at a time and stop at the first member of the wrong
 * kind.
 */
#include "pkg/rdb/ConnectionConfig.h"

#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

namespace rdb {

using nlohmann::json;
using nlohmann::ordered_json;

void to_json(ordered_json& j, const ConnectionParam& p)
{
    // Resetting j to an empty object makes the encoded members replace whatever j held, and
    // ordered_json's insertion order fixes the member order of the output.
    j = ordered_json::object();
    j["windows_connection_string"] = p.windows_connection_string;
    j["linux_connection_string"] = p.linux_connection_string;
    j["connection_timeout"] = p.connection_timeout;
    j["dsn"] = p.dsn;
    j["pwd"] = p.pwd;
    j["query_timeout"] = p.query_timeout;
    j["uid"] = p.uid;
    j["charset"] = p.charset;
    j["character_code"] = p.character_code;
    j["connection_string_for_dotnet"] = p.connection_string_for_dotnet;
    j["driver"] = p.driver;
}

void to_json(ordered_json& j, const ConnectionConfig& c)
{
    j = ordered_json::object();
    j["connection_mode"] = c.connection_mode;
    // Assigning the struct finds the ConnectionParam overload through the library's
    // argument-dependent lookup of to_json in namespace rdb.
    j["connection_param"] = c.connection_param;
    j["database_type"] = c.database_type;
}

void to_json(ordered_json& j, const ConnectionCfg& c)
{
    j = ordered_json::object();
    j["content"] = c.content;
    j["description"] = c.description;
    j["display_name"] = c.display_name;
    j["extra"] = c.extra;
}

std::string ToJSON(const ConnectionConfig& c)
{
    // An indent of -1 gives compact one-line output; error_handler_t::replace writes invalid UTF-8
    // in any string, such as a password, as U+FFFD instead of throwing.
    return ordered_json(c).dump(-1, ' ', false, json::error_handler_t::replace);
}

std::string ToJSON(const ConnectionCfg& c)
{
    return ordered_json(c).dump(-1, ' ', false, json::error_handler_t::replace);
}

using web::BindInt;
using web::BindString;
using web::BindStringMap;

Error FromJSON(const json& j, ConnectionConfig& out)
{
    // A JSON null leaves out untouched and succeeds, so the text "null" decodes as an empty
    // configuration.
    if (j.is_null()) return {};
    if (!j.is_object()) return Error::New("json: a connection configuration must be an object");
    Error e;
    // A bind returns a non-empty Error only for a member of the wrong kind; the first failure
    // returns at once, and members bound before it stay written to out.
    if ((e = BindString(j, "connection_mode", out.connection_mode))) return e;
    if ((e = BindString(j, "database_type", out.database_type))) return e;
    auto it = j.find("connection_param");
    // A missing or null connection_param leaves cp at its defaults: empty strings and zero
    // timeouts.
    if (it != j.end() && !it->is_null()) {
        if (!it->is_object()) return web::MemberKindError("connection_param", "an object");
        const json& p = *it;
        ConnectionParam& cp = out.connection_param;
        if ((e = BindString(p, "windows_connection_string", cp.windows_connection_string))) return e;
        if ((e = BindString(p, "linux_connection_string", cp.linux_connection_string))) return e;
        if ((e = BindInt(p, "connection_timeout", cp.connection_timeout))) return e;
        if ((e = BindString(p, "dsn", cp.dsn))) return e;
        if ((e = BindString(p, "pwd", cp.pwd))) return e;
        if ((e = BindInt(p, "query_timeout", cp.query_timeout))) return e;
        if ((e = BindString(p, "uid", cp.uid))) return e;
        if ((e = BindString(p, "charset", cp.charset))) return e;
        if ((e = BindString(p, "character_code", cp.character_code))) return e;
        if ((e = BindString(p, "connection_string_for_dotnet", cp.connection_string_for_dotnet))) return e;
        if ((e = BindString(p, "driver", cp.driver))) return e;
    }
    return {};
}

Result<ConnectionConfig> ParseConnectionConfig(const std::string& text)
{
    // With a null callback and allow_exceptions false, malformed text yields a discarded value
    // instead of an exception.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: the connection configuration is not valid JSON");
    ConnectionConfig c;
    if (Error e = FromJSON(j, c)) return e;
    return c;
}

Result<ConnectionCfg> ParseConnectionCfg(const std::string& text)
{
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: the connection record is not valid JSON");
    ConnectionCfg c;
    // As in FromJSON, a JSON null yields an empty record.
    if (j.is_null()) return c;
    if (!j.is_object()) return Error::New("json: the connection record must be an object");
    Error e;
    // contains is checked first because operator[] on a non-const json inserts a null member for a
    // missing key.
    if (j.contains("content") && (e = FromJSON(j["content"], c.content))) return e;
    if ((e = BindStringMap(j, "description", c.description))) return e;
    if ((e = BindStringMap(j, "display_name", c.display_name))) return e;
    if ((e = BindStringMap(j, "extra", c.extra))) return e;
    return c;
}

}  // namespace rdb
