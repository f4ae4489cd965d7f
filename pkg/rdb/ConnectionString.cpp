/*
 * Builds ODBC connection strings from a ConnectionConfig and opens pooled handles with them.
 * createConnectionString chooses the DSN form or the driver-text form and brace-quotes the user
 * and password through QuoteConnectionValue; Open hands the result to DB::Open. SetDatabaseDriver
 * uses expandVariable to put a driver name into the stored connection texts. It has to run before
 * createConnectionString for the name to reach the string, because that text is copied as it
 * stands.
 */
#include "pkg/rdb/ConnectionString.h"

#include "pkg/rdb/ConnectionConfig.h"
#include "pkg/rdb/Odbc.h"

#include <algorithm>
#include <cctype>

namespace rdb {

using errorhandler::Error;
using errorhandler::KELError;
using errorhandler::Result;

bool ConnectionValueNeedsQuoting(const std::string& value)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    // For example "a;b" and " pw" need quoting, while "p w" does not, since only a blank at either
    // end counts.
    return value.find_first_of(";{}") != std::string::npos ||
           (!value.empty() && (blank(value.front()) || blank(value.back())));
}

std::string EscapeBracedConnectionValue(const std::string& value)
{
    std::string out;
    out.reserve(value.size() + 2);
    for (char c : value) {
        out += c;
        // "a}b" becomes "a}}b", so the brace that closes the quoted value stays the only single
        // "}".
        if (c == '}') out += '}';
    }
    return out;
}

std::string QuoteConnectionValue(const std::string& value)
{
    if (!ConnectionValueNeedsQuoting(value)) return value;
    // For example the password "x;y}" becomes "{x;y}}}".
    return "{" + EscapeBracedConnectionValue(value) + "}";
}

Result<std::string> createConnectionString(const ConnectionConfig& cfg, logging::Logger& logger)
{
    std::string mode = cfg.connection_mode;
    // The mode is upper-cased so that "odbc" matches too; any other mode leaves valid false.
    std::transform(mode.begin(), mode.end(), mode.begin(), [](unsigned char c) { return std::toupper(c); });
    std::string cs;
    bool valid = false;
    if (mode == "ODBC") {
        const ConnectionParam& p = cfg.connection_param;
        // The DSN form needs dsn, uid and pwd all non-empty; dsn, charset and character_code are
        // appended without quoting.
        if (!p.dsn.empty() && !p.pwd.empty() && !p.uid.empty()) {
            cs = "dsn=" + p.dsn + ";uid=" + QuoteConnectionValue(p.uid) + ";pwd=" + QuoteConnectionValue(p.pwd);
            if (!p.charset.empty()) cs += ";charset=" + p.charset;
            if (!p.character_code.empty()) cs += ";character_code=" + p.character_code;
            // database_type is compared exactly, so "postgresql" gets no MaxVarCharSize.
            if (cfg.database_type == "PostgreSQL") cs += ";MaxVarCharSize=0";
            valid = true;
        }
        // Installations on this system record their text as the linux one.
        const std::string& text =
            p.windows_connection_string.empty() ? p.linux_connection_string : p.windows_connection_string;
        // A non-empty driver text replaces the DSN form built above, and valid is reset, so a
        // complete DSN setup without this text's uid and pwd still fails.
        if (!text.empty()) {
            cs = text + ";";
            valid = false;
            if (!p.pwd.empty() && !p.uid.empty()) {
                cs += "uid=" + QuoteConnectionValue(p.uid) + ";pwd=" + QuoteConnectionValue(p.pwd);
                valid = true;
            }
        }
    }
    if (!valid) {
        // The error holds only a code and fixed text, never cs, so the password does not reach the
        // log.
        Error err = KELError{0xa4c000b5, "Connection config error", 1, 0};
        logger.ErrErr("createConnectionString", err);
        return Result<std::string>(err);
    }
    return cs;
}

Result<std::shared_ptr<DB>> Open(const ConnectionConfig& cfg, logging::Logger& logger)
{
    Result<std::string> cs = createConnectionString(cfg, logger);
    // createConnectionString has already logged its own failure, so only DB::Open failures are
    // logged here.
    if (cs.err) return Result<std::shared_ptr<DB>>(cs.err);
    Result<std::shared_ptr<DB>> db = DB::Open(cs.value);
    if (db.err) logger.ErrErr("sql.Open", db.err);
    return db;
}

void SetDatabaseDriver(ConnectionConfig* cfg, const std::string& driver)
{
    if (cfg == nullptr) return;
    // An empty argument falls back to the configured driver; with neither, the texts are left
    // unchanged.
    std::string name = driver.empty() ? cfg->connection_param.driver : driver;
    if (name.empty()) return;
    for (std::string* s : {&cfg->connection_param.windows_connection_string, &cfg->connection_param.linux_connection_string})
        *s = expandVariable(*s, {{"windows_driver", name}});
}

std::string expandVariable(const std::string& text, const std::map<std::string, std::string>& values)
{
    std::string out;
    size_t i = 0;
    while (i < text.size()) {
        if (text[i] == '$' && i + 1 < text.size() && text[i + 1] == '{') {
            // The name runs to the first "}" after "${", so placeholders do not nest.
            size_t close = text.find('}', i + 2);
            if (close != std::string::npos) {
                auto it = values.find(text.substr(i + 2, close - i - 2));
                if (it != values.end()) {
                    out += it->second;
                } else {
                    // An unknown name is copied back with its "${" and "}", so "${other}" stays as
                    // written.
                    out.append(text, i, close - i + 1);
                }
                i = close + 1;
                continue;
            }
        }
        // A "$" not followed by "{", or a "${" with no closing brace, is copied as a plain
        // character.
        out += text[i++];
    }
    return out;
}

}  // namespace rdb
