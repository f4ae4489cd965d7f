#pragma once
// The database tools of the script runs: one per database type, each knowing its
// vendor client ("tool" of db_type.json), the type's system database and the
// login arguments of a run.
#include "deploy_tools/pkg/setupkit/db/ToolArgs.h"
#include "pkg/errors/Error.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace db_tool {

class DbTool {
public:
    virtual ~DbTool() = default;

    // Reads the tool and the system database of the type from db_type.json below the root.
    errorhandler::Error Init(const std::string& workspaceRoot);
    // The login of the following runs (the password in plain).
    void InitLinkArgs(const std::string& user, const std::string& password, const std::string& host,
                      const std::string& port, const std::string& database, const std::string& serviceName);
    // Runs one script file; the output comes back with the error on failure.
    errorhandler::Result<std::string> ExecSqlFile(const std::string& sqlFile, const std::string& language);

    const std::string& GetTool() const { return m_tool; }
    const std::string& GetSystemDb() const { return m_systemDb; }
    // The login words of the client's command line (without what the client
    // receives outside it, such as a password in its environment).
    std::vector<std::string> GetLinkArgs() const;
    // The whole command of one script run.
    setupkit::db::ClientCommand getSqlFileCmdArgs(const std::string& sqlFile) const;

    virtual const char* Type() const = 0;

private:
    std::string m_tool;
    std::string m_systemDb;
    setupkit::db::ClientLogin m_login;
};

class PostgresTool : public DbTool {
public:
    const char* Type() const override { return "postgres"; }
};
class SqlServerTool : public DbTool {
public:
    const char* Type() const override { return "sqlserver"; }
};
class OracleTool : public DbTool {
public:
    const char* Type() const override { return "oracle"; }
};
class DmTool : public DbTool {
public:
    const char* Type() const override { return "dm"; }
};

struct ToolAndSystemDB {
    std::string tool;
    std::string systemDb;
};

// Reads <root>/install/setup_info/db_type.json on every call.
errorhandler::Result<ToolAndSystemDB> GetToolAndSystemDB(const std::string& workspaceRoot, const std::string& dbType);

// The tool of the type ("postgres", "sqlserver", "oracle", "dm", exact text),
// initialised with the root; a failing Init is returned together with the tool.
// Another type: "dbtype [%s] tool not implemented".
errorhandler::Result<std::shared_ptr<DbTool>> GetDbTool(const std::string& dbType, const std::string& workspaceRoot);

}  // namespace db_tool
