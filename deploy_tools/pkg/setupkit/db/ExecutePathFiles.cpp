/*
 * Runs one SQL script through a database type's client. It looks the type up in the loaded table
 * to get the tool and the per-user administrative roles, builds the effective login with a plain
 * password, and lets ToolArgs build and run the command. Nothing runs when the type has no entry
 * or is not one of the four ToolArgs knows.
 */
#include "deploy_tools/pkg/setupkit/db/ExecutePathFiles.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/db/ToolArgs.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"

namespace setupkit::db {

using errorhandler::Error;
using errorhandler::Result;
using errorhandler::Sprintf;

Result<ToolAndSystemDB> getToolAndSystemDB(const std::string& dbType)
{
    std::optional<DbTypeEntry> entry = LookupDbType(dbType);
    // Fails whenever the table holds no entry for the type, for example before Init has loaded it.
    if (!entry) return Result<ToolAndSystemDB>(Error::New(Sprintf("DBType cfg [%s] is not exist", dbType)));
    return ToolAndSystemDB{entry->tool, entry->systemdb, entry->systemdb_user};
}

Result<std::string> ExecutePathFiles(const std::string& sqlFile, const DBParams& params)
{
    auto& log = AdminLogger();
    Result<ToolAndSystemDB> tool = getToolAndSystemDB(params.DBType);
    if (tool.err) {
        log.ErrErrf("getToolAndSystemDB %s", tool.err, params.DBType);
        return Result<std::string>(tool.err);
    }
    ClientLogin login;
    login.user = params.GetNewUser();
    login.password = params.GetNewUserPw();
    // The client needs the plain password, so a stored one is decrypted first; a decrypt failure
    // stops before anything runs.
    if (params.GetIsNewUserPwEncrypted()) {
        Result<std::string> plain = encrypt::Decrypt(login.password);
        if (plain.err) {
            log.ErrErr("encrypt.Decrypt", plain.err);
            return Result<std::string>(plain.err);
        }
        login.password = plain.value;
    }
    login.host = params.Host;
    login.port = std::to_string(params.Port);
    login.database = params.NewDBName;
    login.serviceName = params.ServiceName;
    // A login whose user name appears in systemdb_user gets that role; only the Oracle login uses
    // it, as " as <role>".
    if (auto role = tool.value.systemDbUser.find(login.user); role != tool.value.systemDbUser.end()) {
        login.role = role->second;
    }

    ClientCommand cmd;
    if (!BuildClientCommand(ToolFamily::SetupKit, params.DBType, login, sqlFile, cmd)) {
        return Result<std::string>(Error::New(Sprintf("dbtype [%s] creator not implemented", params.DBType)));
    }
    Result<std::string> out = ExecClientCommand(tool.value.tool, cmd, params.ExecLang);
    if (out.err) log.ErrErr("executor.ExecCommand", out.err);
    return out;
}

}  // namespace setupkit::db
