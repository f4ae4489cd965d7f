#pragma once
// Runs one SQL script file against the database a DBParams describes, with the
// vendor client of its type (the post-upgrade scripts).
#include "deploy_tools/pkg/setupkit/db/DBParams.h"
#include "pkg/errors/Error.h"

#include <map>
#include <string>

namespace setupkit::db {

struct ToolAndSystemDB {
    std::string tool;
    std::string systemDb;
    std::map<std::string, std::string> systemDbUser;  // administrative role per user name
};

// The tool and system database of the type in the table that Init loaded;
// "DBType cfg [%s] is not exist" when the type has no entry.
errorhandler::Result<ToolAndSystemDB> getToolAndSystemDB(const std::string& dbType);

// The client's output comes back with the error on failure. The effective login
// of the parameters is used (its password decrypted when flagged as stored), the
// database NewDBName, and ExecLang decides how the output is decoded.
errorhandler::Result<std::string> ExecutePathFiles(const std::string& sqlFile, const DBParams& params);

}  // namespace setupkit::db
