/*
 * Builds and runs the vendor database clients of script runs. GetDbTool picks the subclass by
 * exact type text and calls Init, which fills the tool and system database from db_type.json
 * through GetToolAndSystemDB. InitLinkArgs stores the login, and ExecSqlFile has the setup kit
 * build the command from type and login and then runs it with the tool from Init. GetLinkArgs and
 * getSqlFileCmdArgs rebuild their result from the stored login on each call.
 */
#include "deploy_tools/pkg/upgrade/db_tool/DbTool.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"

namespace db_tool {

using errorhandler::Error;
using errorhandler::Result;
using errorhandler::Sprintf;

Result<ToolAndSystemDB> GetToolAndSystemDB(const std::string& workspaceRoot, const std::string& dbType)
{
    auto& log = setupkit::AdminLogger();
    std::string path = workspaceRoot + "/install/setup_info/db_type.json";
    Result<std::string> text = setupkit::filesystem::ReadFileByPath(path);
    if (text.err) {
        // A missing file and other read failures get different log texts but return the same
        // error.
        bool missing = errorhandler::ErrorIs(text.err, errorhandler::ErrNotExist());
        log.ErrErrf(missing ? "file not exists.path=%s" : "os.ReadFile failed.path=%s", text.err, path);
        return Result<ToolAndSystemDB>(text.err);
    }
    Result<std::map<std::string, setupkit::db::DbTypeEntry>> types = setupkit::db::ParseDbTypes(text.value);
    if (types.err) {
        log.ErrErrf("json.Unmarshal failed.path=%s", types.err, path);
        return Result<ToolAndSystemDB>(types.err);
    }
    // The key match is exact and case-sensitive, so "POSTGRES" does not find "postgres".
    auto it = types.value.find(dbType);
    if (it == types.value.end()) return Result<ToolAndSystemDB>(Error::New(Sprintf("DBType cfg [%s] is not exist", dbType)));
    return ToolAndSystemDB{it->second.tool, it->second.systemdb};
}

Error DbTool::Init(const std::string& workspaceRoot)
{
    // Type() is virtual, so the subclass's type name selects the db_type.json entry.
    Result<ToolAndSystemDB> r = GetToolAndSystemDB(workspaceRoot, Type());
    if (r.err) return r.err;
    m_tool = r.value.tool;
    m_systemDb = r.value.systemDb;
    return {};
}

void DbTool::InitLinkArgs(const std::string& user, const std::string& password, const std::string& host,
                          const std::string& port, const std::string& database, const std::string& serviceName)
{
    m_login = setupkit::db::ClientLogin{user, password, host, port, database, serviceName, ""};
}

setupkit::db::ClientCommand DbTool::getSqlFileCmdArgs(const std::string& sqlFile) const
{
    setupkit::db::ClientCommand cmd;
    // Argument building is shared with the setup kit and told which tool family and type it
    // serves.
    setupkit::db::BuildClientCommand(setupkit::db::ToolFamily::DbTool, Type(), m_login, sqlFile, cmd);
    return cmd;
}

std::vector<std::string> DbTool::GetLinkArgs() const
{
    setupkit::db::ClientCommand cmd;
    setupkit::db::LinkArgs(setupkit::db::ToolFamily::DbTool, Type(), m_login, cmd);
    return cmd.args;
}

Result<std::string> DbTool::ExecSqlFile(const std::string& sqlFile, const std::string& language)
{
    // The output is returned along with the error, so callers still see what the client printed.
    Result<std::string> out = setupkit::db::ExecClientCommand(m_tool, getSqlFileCmdArgs(sqlFile), language);
    if (out.err) setupkit::AdminLogger().ErrErr("command_executor.ExecCommand", out.err);
    return out;
}

Result<std::shared_ptr<DbTool>> GetDbTool(const std::string& dbType, const std::string& workspaceRoot)
{
    std::shared_ptr<DbTool> tool;
    if (dbType == "postgres") {
        tool = std::make_shared<PostgresTool>();
    } else if (dbType == "sqlserver") {
        tool = std::make_shared<SqlServerTool>();
    } else if (dbType == "oracle") {
        tool = std::make_shared<OracleTool>();
    } else if (dbType == "dm") {
        tool = std::make_shared<DmTool>();
    } else {
        return Result<std::shared_ptr<DbTool>>(Error::New(Sprintf("dbtype [%s] tool not implemented", dbType)));
    }
    if (Error err = tool->Init(workspaceRoot)) {
        setupkit::AdminLogger().ErrErr("dbTool.Init", err);
        // The tool is returned along with the Init error, so callers get the object as well as the
        // failure.
        return Result<std::shared_ptr<DbTool>>(tool, err);
    }
    return tool;
}

}  // namespace db_tool

