#pragma once
// The database kinds of the installation (install/setup_info/db_kind.json) and the
// installation's database records in etcd.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace setupkit::setup {

using errorhandler::Error;
using errorhandler::Result;

struct DbKindType {
    std::string db_type;
    std::string default_new_dbname;
    std::string default_new_user;
};

struct DbKind {
    std::string internal_name;
    std::map<std::string, std::string> display_name;
    std::string etcd_key;  // below "/vorn/plm/installed/platform/"
    std::string dbcfg_directory;
    std::vector<DbKindType> db_types;
};

Result<std::vector<DbKind>> GetDbKinds();

struct DatabaseSetupInfo {
    std::string db_kind;
    std::string db_type;
    std::string connection_mode;
    std::string driver;
    std::string host;
    int64_t port = 0;
    std::string service_name;
    std::string user;
    std::string password;
    bool password_encrypted_flag = true;
    std::string new_dbname;
    std::string new_user;
    std::string new_user_password;
    bool new_user_password_encrypted_flag = true;
};

// The record of the JSON text, "db_kind" defaulting to the kind and both flags to
// true; the older form (driver in "odbc", no connection mode) is read as well.
Result<DatabaseSetupInfo> StringToDatabaseSetupInfo(const std::string& text, const std::string& kind);

struct DbSetupLookup {
    bool found = false;
    DatabaseSetupInfo info;
};
// The record stored under "/vorn/plm/installed/platform/" + key; the defaults
// (not found, no error) when etcd cannot be reached or the value is empty.
Result<DbSetupLookup> GetDbSetupInfo(const std::string& kind, const std::string& key);

}  // namespace setupkit::setup
