/*
 * Builds the arguments, environment and standard input for a database type's SQL client, runs it,
 * and counts error lines in its output. BuildClientCommand joins LinkArgs and SqlFileArgs in a
 * type-specific order. ExecClientCommand checks that the script opens, runs the tool, and warns
 * when CountErrorLines finds error lines, returning the output either way.
 */
#include "deploy_tools/pkg/setupkit/db/ToolArgs.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"

#include <cctype>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

namespace setupkit::db {

namespace {

bool Known(const std::string& t) { return t == "postgres" || t == "sqlserver" || t == "oracle" || t == "dm"; }

bool StartsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Digits at the front of the text, taken off it; false when there are none.
bool TakeNumber(std::string_view& s, long& value)
{
    // Stops accumulating once the value reaches one million, so a long digit run cannot overflow,
    // yet every digit is still consumed.
    size_t n = 0;
    value = 0;
    while (n < s.size() && std::isdigit(static_cast<unsigned char>(s[n]))) {
        if (value < 1000000) value = value * 10 + (s[n] - '0');
        ++n;
    }
    s.remove_prefix(n);
    return n > 0;
}

bool PsqlErrorLine(std::string_view line)
{
    // psql names the script and the line of a statement's error: "psql:<file>:<n>: ERROR:  ...".
    if (StartsWith(line, "psql:")) {
        // Tries each colon after "psql:" in turn because the file name may itself hold colons; for
        // "psql:a.sql:3: ERROR:  x" the first ":<digits>: " found leaves "ERROR:  x".
        for (size_t at = line.find(':', 5); at != std::string_view::npos; at = line.find(':', at + 1)) {
            std::string_view rest = line.substr(at + 1);
            long n = 0;
            if (TakeNumber(rest, n) && StartsWith(rest, ": ")) {
                line = rest.substr(2);
                break;
            }
        }
    }
    // Without a psql prefix the line itself is tested, so bare "ERROR:" lines count as well.
    for (std::string_view marker : {"ERROR:", "FATAL:", "PANIC:", "error:"}) {
        if (StartsWith(line, marker)) return true;
    }
    return false;
}

bool SqlcmdErrorLine(std::string_view line)
{
    if (StartsWith(line, "Sqlcmd: Error:")) return true;
    // "Msg 208, Level 16, State 1, Server s, Line 2"; levels up to 10 are messages.
    if (!StartsWith(line, "Msg ")) return false;
    line.remove_prefix(4);
    long number = 0, level = 0;
    if (!TakeNumber(line, number) || !StartsWith(line, ", Level ")) return false;
    line.remove_prefix(8);
    // "Msg 208, Level 16, State 1" reads 208, then level 16, which is at least 11 and counts.
    return TakeNumber(line, level) && level >= 11;
}

bool SqlplusErrorLine(std::string_view line)
{
    for (std::string_view prefix : {"ORA-", "SP2-"}) {
        if (!StartsWith(line, prefix)) continue;
        std::string_view rest = line.substr(prefix.size());
        long n = 0;
        // Counts a line starting with ORA- or SP2- only when at least one digit follows, e.g.
        // "ORA-00942: ...".
        if (TakeNumber(rest, n)) return true;
    }
    return false;
}

bool DisqlErrorLine(std::string_view line)
{
    // Counts a negative code in brackets anywhere in the line, such as [-123]; each "[-" is tried
    // until one is followed by digits and "]".
    for (size_t at = line.find("[-"); at != std::string_view::npos; at = line.find("[-", at + 1)) {
        std::string_view rest = line.substr(at + 2);
        long n = 0;
        if (TakeNumber(rest, n) && StartsWith(rest, "]")) return true;
    }
    return false;
}

}  // namespace

int CountErrorLines(const std::string& dbType, std::string_view output)
{
    bool (*isError)(std::string_view) = nullptr;
    if (dbType == "postgres") {
        isError = PsqlErrorLine;
    } else if (dbType == "sqlserver") {
        isError = SqlcmdErrorLine;
    } else if (dbType == "oracle") {
        isError = SqlplusErrorLine;
    } else if (dbType == "dm") {
        isError = DisqlErrorLine;
    } else {
        return 0;
    }
    int count = 0;
    // Splits on LF, drops one trailing CR so CRLF output matches the same prefixes, and still
    // tests a last line that has no newline.
    while (!output.empty()) {
        size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (isError(line)) ++count;
        if (end == std::string_view::npos) break;
        output.remove_prefix(end + 1);
    }
    return count;
}

bool LinkArgs(ToolFamily family, const std::string& dbType, const ClientLogin& l, ClientCommand& c)
{
    // Resets the command first so nothing from an earlier use remains; an unknown type returns
    // false with the command empty.
    c = ClientCommand{};
    if (dbType == "postgres") {
        // The URL carries no password: --no-password keeps the client from prompting, and
        // PGPASSWORD supplies it.
        c.args = {"postgres://" + l.user + "@" + l.host + ":" + l.port + "/" + l.database + "?sslmode=disable",
                  "--no-password"};
        c.options.env.emplace_back("PGPASSWORD", l.password);
        c.options.env.emplace_back("PGCLIENTENCODING", "UTF8");
        c.decoding = executor::OutputDecoding::Utf8;
    } else if (dbType == "sqlserver") {
        std::string server = l.host;
        // An empty or "0" port leaves the bare host; otherwise host and port are joined, e.g. db1
        // and 1433 give db1,1433.
        if (!l.port.empty() && l.port != "0") server += "," + l.port;
        c.args = {"-U", l.user, "-S", server, "-d", l.database, "-C"};
        c.options.env.emplace_back("SQLCMDPASSWORD", l.password);
    } else if (dbType == "oracle") {
        std::string login = l.user + "@" + l.host + ":" + l.port + "/" + l.serviceName;
        // Only the setup kit family adds the role and the UTF-8 settings; the password is always
        // fed on standard input, ending with a newline.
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
    // The setup kit wraps the script path in double quotes after the backquote; other families
    // pass it bare.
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
    out.dbType = dbType;
    out.script = sqlFile;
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
    // Opening the script first turns a missing or unreadable file into an error, whose text is
    // also returned as the value, before the client starts.
    if (!cmd.script.empty()) {
        int fd = ::open(cmd.script.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            errorhandler::Error err = errorhandler::SysError("open", cmd.script, errno);
            return errorhandler::Result<std::string>(err.Text(), err);
        }
        ::close(fd);
    }
    errorhandler::Result<std::string> out = executor::ExecCommand(tool, language, cmd.args, cmd.options, cmd.decoding);
    // Error lines only cause a warning; the result of ExecCommand is returned unchanged.
    if (int errors = CountErrorLines(cmd.dbType, out.value); errors > 0) {
        AdminLogger().Warn("the SQL script printed error lines",
                           {logging::String("script", cmd.script), logging::Int("error_lines", errors)});
    }
    return out;
}

}  // namespace setupkit::db
