#pragma once
// Argument lists of the database vendors' command-line SQL clients.
//
// The client is started with an argument vector, so every item below is one
// word exactly as the client receives it (no quoting for a command-line parser).
// Passwords go where the client reads them outside its command line:
//   postgres   psql: PGPASSWORD in the client's environment; --no-password so it
//              never prompts. PGCLIENTENCODING=UTF8: scripts are read and output
//              is written in UTF-8 whatever the database's encoding, so the output
//              is taken as UTF-8 rather than decoded by the run's language.
//   sqlserver  sqlcmd: SQLCMDPASSWORD in the client's environment.
//   oracle     sqlplus: the password answers the client's password prompt on its
//              standard input. The setup kit's runs set NLS_LANG=.AL32UTF8 for the
//              client, whose output is then UTF-8 and taken as it is.
//   dm         disql: the client takes the password only in its login word.
//
// A script runs to its end as the client runs it: a statement the database
// refuses does not stop it (the installation's scripts may go on past an object
// that already exists, and the runtime check runs them every time). Success is
// the client's exit status; a client that cannot start, log in or read its file
// fails the run. Refused statements stay visible: the output keeps them, and a
// warning record names the script and the number of error lines it printed.
#include "deploy_tools/pkg/setupkit/executor/Executor.h"
#include "pkg/errors/Error.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace setupkit::db {

// The login values of one client run, in the order the tools take them.
struct ClientLogin {
    std::string user;
    std::string password;  // plain
    std::string host;
    std::string port;  // decimal text
    std::string database;
    std::string serviceName;
    std::string role;  // oracle only: " as " + role after the service name when set
};

struct ClientCommand {
    std::string dbType;
    std::string script;
    std::vector<std::string> args;
    executor::ProcessOptions options;  // the client's own environment entries and standard input
    executor::OutputDecoding decoding = executor::OutputDecoding::ByLanguage;
};

// The two families of argument lists: the database tools of the script runs
// (preparation and initialisation scripts) and the setup kit's tool arguments
// (post-upgrade scripts). They differ in the DM script word and, for Oracle, in
// the role and the client's NLS_LANG.
enum class ToolFamily { DbTool, SetupKit };

// The login words of a type (with what the client receives outside its command
// line); false for a type without a client.
bool LinkArgs(ToolFamily family, const std::string& dbType, const ClientLogin& login, ClientCommand& out);
// The script-file words of a type.
std::vector<std::string> SqlFileArgs(ToolFamily family, const std::string& dbType, const std::string& sqlFile);

// The whole command: login words and script-file words in the type's order.
// False for a database type without a client ("postgres", "sqlserver", "oracle",
// "dm" are known, exact text).
bool BuildClientCommand(ToolFamily family, const std::string& dbType, const ClientLogin& login,
                        const std::string& sqlFile, ClientCommand& out);

// Runs the client with the command; the output comes back with the error on
// failure. A script file that cannot be read fails the run before the client
// starts (some clients only print that they cannot open it).
errorhandler::Result<std::string> ExecClientCommand(const std::string& tool, const ClientCommand& cmd,
                                                    const std::string& language);

// The lines of a client's output that report an error, by the client's own forms:
//   postgres   "ERROR:", "FATAL:", "PANIC:" and psql's own "error:", each
//              possibly after psql's "psql:<file>:<line>: "
//   sqlserver  "Msg <n>, Level <l>, ..." with a level of 11 or more, and
//              "Sqlcmd: Error:"
//   oracle     "ORA-<n>" and "SP2-<n>" at the start of a line
//   dm         a bracketed negative code "[-<n>]"
int CountErrorLines(const std::string& dbType, std::string_view output);

}  // namespace setupkit::db
