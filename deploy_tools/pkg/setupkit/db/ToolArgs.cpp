#include "deploy_tools/pkg/setupkit/db/ToolArgs.h"

namespace setupkit::db {

namespace {

bool Known(const std::string& t) { return t == "postgres" || t == "sqlserver" || t == "oracle" || t == "dm"; }

}  // namespace

bool LinkArgs(ToolFamily family, const std::string& dbType, const ClientLogin& l, ClientCommand& c)
{
    c = ClientCommand{};
    if (dbType == "postgres") {
        c.args = {"postgres://" + l.user + "@" + l.host + ":" + l.port + "/" + l.database + "?sslmode=disable",
                  "--no-password", "--set=ON_ERROR_STOP=1"};
        c.options.env.emplace_back("PGPASSWORD", l.password);
        c.options.env.emplace_back("PGCLIENTENCODING", "UTF8");
        c.decoding = executor::OutputDecoding::Utf8;
    } else if (dbType == "sqlserver") {
        std::string server = l.host;
        if (!l.port.empty() && l.port != "0") server += "," + l.port;
        c.args = {"-U", l.user, "-S", server, "-d", l.database, "-C", "-b"};
        c.options.env.emplace_back("SQLCMDPASSWORD", l.password);
    } else if (dbType == "oracle") {
        std::string login = l.user + "@" + l.host + ":" + l.port + "/" + l.serviceName;
        if (family == ToolFamily::SetupKit) {
            if (!l.role.empty()) login += " as " + l.role;
            c.options.env.emplace_back("NLS_LANG", ".AL32UTF8");
            c.decoding = executor::OutputDecoding::Utf8;
        }
        c.args = {"-L", login};
        c.options.input = l.password + "\n";
        c.options.hasInput = true;
    } else if (dbType == "dm") {
        c.args = {"-L", l.user + "/\"" + l.password + "\"@" + l.host + ":" + l.port};
    } else {
        return false;
    }
    return true;
}

std::vector<std::string> SqlFileArgs(ToolFamily family, const std::string& dbType, const std::string& sqlFile)
{
    if (dbType == "postgres") return {"--file=" + sqlFile};
    if (dbType == "sqlserver") return {"-i", sqlFile};
    if (dbType == "oracle") return {"@" + sqlFile};
    if (dbType == "dm") return {family == ToolFamily::SetupKit ? "`\"" + sqlFile + "\"" : "`" + sqlFile};
    return {};
}

bool BuildClientCommand(ToolFamily family, const std::string& dbType, const ClientLogin& login,
                        const std::string& sqlFile, ClientCommand& out)
{
    if (!Known(dbType)) {
        out = ClientCommand{};
        return false;
    }
    LinkArgs(family, dbType, login, out);
    std::vector<std::string> file = SqlFileArgs(family, dbType, sqlFile);
    // PostgreSQL takes the script file first, the others after the login.
    if (dbType == "postgres") {
        out.args.insert(out.args.begin(), file.begin(), file.end());
    } else {
        out.args.insert(out.args.end(), file.begin(), file.end());
    }
    return true;
}

errorhandler::Result<std::string> ExecClientCommand(const std::string& tool, const ClientCommand& cmd,
                                                    const std::string& language)
{
    return executor::ExecCommand(tool, language, cmd.args, cmd.options, cmd.decoding);
}

}  // namespace setupkit::db
