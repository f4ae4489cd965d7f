#pragma once
// The database-type table (install/setup_info/db_type.json) with its
// connection-string templates, and the connection configuration of a database.
#include "deploy_tools/pkg/setupkit/db/DBParams.h"
#include "pkg/errors/Error.h"
#include "pkg/rdb/ConnectionConfig.h"

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace setupkit::db {

using errorhandler::Error;
using errorhandler::Result;

struct OdbcConnectionParam {
    std::string pwd;
    std::string uid;
    std::string windows_connection_string;
    std::string linux_connection_string;
    std::string connection_string_for_dotnet;
    int64_t connection_timeout = 0;
    int64_t query_timeout = 0;
    int64_t max_return_rows = 0;
    bool Empty() const;
};

struct OdbcConfig {
    std::string encrypt_mode;                    // "aes": listed variables are encrypted
    std::vector<std::string> encrypt_variables;  // "${name}", compared without regard to case
    OdbcConnectionParam connection_param;
    bool Empty() const;
};

struct DbTypeEntry {
    std::string tool;
    std::string systemdb;
    std::map<std::string, std::string> systemdb_user;
    OdbcConfig odbc;
};

// Reads db_type.json and merges its entries into the process-wide table.
Error Init();
// Parses the text of db_type.json into entries (used by Init).
Result<std::map<std::string, DbTypeEntry>> ParseDbTypes(const std::string& text);
// Merges entries into the process-wide table (what Init does with the file's entries).
void MergeDbTypes(const std::map<std::string, DbTypeEntry>& entries);
std::optional<DbTypeEntry> LookupDbType(const std::string& type);

// The eight template variables.
struct TemplateValues {
    std::string userpassword;
    std::string user;
    std::string driver;
    std::string host;
    std::string dbname;
    std::string port;
    std::string servicename;
    std::string delimiter;
};

struct ExpandedParam {
    OdbcConnectionParam param;
    // True when the password variable of the "pwd" template was put into the stored form.
    bool pwdEncrypted = false;
};

// Expands the templates of the type's entry. Values placed in a connection string
// are quoted so that they cannot add attributes (a password in braces, "}"
// doubled); other values holding characters that cannot be quoted are refused.
Result<ExpandedParam> getOdbcConnectionParam(const std::string& dbType, bool passwordEncrypted, const TemplateValues& values);

// One creator per database type; only the delimiter differs between them.
class DBCreator {
public:
    explicit DBCreator(DBParams params) : m_params(std::move(params)) {}
    virtual ~DBCreator() = default;
    virtual Result<std::string> initDelimiter() const { return std::string(); }
    Result<rdb::ConnectionConfig> getDBConnectionCfg(const std::string& delimiter) const;

protected:
    DBParams m_params;
};

// "dbtype [%s] creator not implemented" for a type other than "sqlserver",
// "postgres", "oracle" and "dm" (exactly so written).
Error CheckDbType(const std::string& type);
// CheckDbType's error for another type.
Result<std::unique_ptr<DBCreator>> newDBCreator(const DBParams& params);

// The connection configuration of the described database; "pwd" is in the stored form.
Result<rdb::ConnectionConfig> GetConnectionCfg(const DBParams& params);

}  // namespace setupkit::db
