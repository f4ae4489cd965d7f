#pragma once
// The version's database scripts: the preparation script made from
// "initializeupgraedbtemplate.sql" (run as the database server's administrator),
// the initialisation scripts of "initializedb.json" (run as the business
// database's own user) and the post-upgrade scripts; and the installation's ODBC
// driver name.
#include "deploy_tools/pkg/setupkit/db/DBParams.h"
#include "deploy_tools/pkg/setupkit/setup/db/DbSetup.h"
#include "pkg/errors/Error.h"

#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace web {
class Context;
}

namespace upgrade_db {

using errorhandler::Error;
using errorhandler::Result;
using setupkit::setup::DatabaseSetupInfo;

// The output of the clients; on failure it ends with the failure's text.
Result<std::string> InitializeUpgradeDb(const std::string& version, const std::string& dbType, const std::string& dbName,
                                        const std::string& user, const std::string& language);
Result<std::string> InitializeDb(const std::string& version, const std::string& language);
Result<std::string> ExecSqlFiles(const std::vector<std::string>& paths, const std::string& language,
                                 const DatabaseSetupInfo& info);

// The installation record of a database kind ("etcd_key" of db_kind.json).
Result<DatabaseSetupInfo> ReadDBCfg(const std::string& kind);

struct Login {
    std::string user;
    std::string password;  // plain
    std::string host;
    std::string port;
    std::string database;
    std::string serviceName;
};
// The server's administrator: "user" and "password".
Result<Login> GetDBAdminParam(const DatabaseSetupInfo& info);
// The business database's own login: "new_user" (else "user"), "new_dbname".
Result<Login> GetDbLinkParam(const DatabaseSetupInfo& info);

// "driver" of master_server.json or slave_server.json as server_type.json says;
// empty when the type is empty.
Result<std::string> GetDatabaseDriver();

// The placeholders %from_dbname%, %from_dbuser%, %to_dbname% and %to_dbuser% of
// the preparation template (any letter case) replaced; every other text,
// percent signs included, stays as written.
std::string ReplaceTemplatePlaceholders(const std::string& text, const std::map<std::string, std::string>& values);

// A database name or user that goes into the preparation script. Names are
// written quoted in the scripts, so only what could end a quoted name, a
// statement or the rest of a line is refused: quotes of any kind (ASCII and
// Unicode quotation marks), "]", ";", control characters, "--" and "/*";
// fullwidth forms count as the characters they stand for. Everything else that
// databases take is kept ("PLM-2024", a leading digit, non-ASCII letters,
// "DOMAIN\user", "$", "#", "."), and so is the empty name.
bool IsSafeName(std::string_view name);
// The 2024 database name and user of a database record.
Error CheckLegacyNames(const std::string& dbName, const std::string& user);
// The business database's "new_dbname" and effective user, which fill %to_dbname%
// and %to_dbuser% of that script, under the same rule.
Error CheckInstalledNames(const std::string& newDbName, const std::string& newUser);

// The script names of a kind's post-upgrade list; the kind and the type must
// each be one folder name.
Result<std::vector<std::string>> GetSqlFileNames(const setupkit::db::DBParams& params);
// POST /api/upgrade/func/upgrade_post_script.
void runPostScript(web::Context& c);

}  // namespace upgrade_db
