#pragma once
// The record of the 2024 database, kept in etcd under "/vorn/plm/upgrade/database".
#include "deploy_tools/pkg/setupkit/db/DBParams.h"
#include "pkg/errors/Error.h"

#include <optional>
#include <string>

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;

struct dbParams {
    std::string db_type;  // "postgres", "sqlserver", "oracle" or "dm"
    std::string odbc;     // ODBC driver name
    std::string host;
    std::optional<std::string> port;  // the JSON value as sent (kept as its JSON text); none: null
    std::string service_name;         // left out when empty
    std::string db_name;              // left out when empty
    std::string user;
    std::string password;  // stored form when password_encrypted_flag is true
    bool password_encrypted_flag = false;  // left out when false
    std::string exec_lang;                 // left out when empty

    std::string ToJSON() const;
    // The setup kit's parameters of the "business_db" kind.
    setupkit::db::DBParams toDBParams() const;
    // The port as a decimal integer; 0 (logged) when it does not read as one.
    int64_t PortNumber() const;
};

// Decodes a request body or the stored text.
Result<dbParams> ParseDbParams(const std::string& text);

Error saveDBParam(const dbParams& record);
// The stored record; the empty record when none was stored.
Result<dbParams> readDBParam();

}  // namespace upgrade_api
