/*
 * Keeps a process-wide table of database types loaded from db_type.json, expands each type's
 * connection-string templates with one database's values, and turns a DBParams into an rdb
 * connection configuration. Init parses the file and merges it under an exclusive lock, and
 * lookups copy an entry out under a shared lock. GetConnectionCfg picks a creator by type and asks
 * it for the host-port delimiter. getDBConnectionCfg then fills the template variables, expands
 * them through Expand and Quote, and leaves the password in the stored form. A type is found only
 * after Init has loaded it.
 */
#include "deploy_tools/pkg/setupkit/db/DbType.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "pkg/rdb/ConnectionString.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>
#include <regex>
#include <shared_mutex>

namespace setupkit::db {

using nlohmann::json;

namespace {

// Guards g_table: MergeDbTypes writes under a unique lock and LookupDbType reads under a shared
// one, returning a copy, so no caller holds a reference into the map.
std::shared_mutex g_tableMutex;
std::map<std::string, DbTypeEntry> g_table;

using web::BindInt;
using web::BindString;
using web::MemberKindError;

// A null entry, or a missing or null "odbc" or "connection_param", ends parsing early with success
// and leaves the later fields at their defaults; a member of the wrong kind is an error, and the
// first failing bind stops the parse.
Error ParseEntry(const json& e, DbTypeEntry& out)
{
    if (e.is_null()) return {};
    if (!e.is_object()) return Error::New("json: a database type entry must be an object");
    Error err;
    if ((err = BindString(e, "tool", out.tool))) return err;
    if ((err = BindString(e, "systemdb", out.systemdb))) return err;
    if ((err = web::BindStringMap(e, "systemdb_user", out.systemdb_user))) return err;
    auto odbc = e.find("odbc");
    if (odbc == e.end() || odbc->is_null()) return {};
    if (!odbc->is_object()) return MemberKindError("odbc", "an object");
    if ((err = BindString(*odbc, "encrypt_mode", out.odbc.encrypt_mode))) return err;
    if ((err = web::BindStringList(*odbc, "encrypt_variables", out.odbc.encrypt_variables))) return err;
    auto cp = odbc->find("connection_param");
    if (cp == odbc->end() || cp->is_null()) return {};
    if (!cp->is_object()) return MemberKindError("connection_param", "an object");
    OdbcConnectionParam& p = out.odbc.connection_param;
    if ((err = BindString(*cp, "pwd", p.pwd))) return err;
    if ((err = BindString(*cp, "uid", p.uid))) return err;
    if ((err = BindString(*cp, "windows_connection_string", p.windows_connection_string))) return err;
    if ((err = BindString(*cp, "linux_connection_string", p.linux_connection_string))) return err;
    if ((err = BindString(*cp, "connection_string_for_dotnet", p.connection_string_for_dotnet))) return err;
    if ((err = BindInt(*cp, "connection_timeout", p.connection_timeout))) return err;
    if ((err = BindInt(*cp, "query_timeout", p.query_timeout))) return err;
    if ((err = BindInt(*cp, "max_return_rows", p.max_return_rows))) return err;
    return {};
}

// Where a value lands: a plain field, an ODBC connection string or a .NET one.
enum class Target { Plain, Odbc, DotNet };

bool HasEdgeBlank(const std::string& v)
{
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    return !v.empty() && (blank(v.front()) || blank(v.back()));
}

// The quote character doubled (the .NET form of quoted values).
std::string Double(const std::string& v, char c)
{
    std::string out;
    for (char ch : v) {
        out += ch;
        if (ch == c) out += ch;
    }
    return out;
}

// The value as it may stand at [begin, end) of the template.
Result<std::string> Quote(Target target, const std::string& tmpl, size_t begin, size_t end, const std::string& name,
                          const std::string& value)
{
    // Plain fields take the value as is; inside connection strings the characters around the
    // placeholder decide the quoting, with '\0' standing for the template's start or end.
    if (target == Target::Plain) return value;
    char before = begin > 0 ? tmpl[begin - 1] : '\0';
    char after = end < tmpl.size() ? tmpl[end] : '\0';
    // Only the password may be wrapped in quotes; any other value that would need them is refused.
    bool password = name == "userpassword";
    auto refuse = [&]() {
        return Error::New("the value of ${" + name + "} holds a character that a connection string cannot carry");
    };
    if (target == Target::Odbc) {
        // A placeholder already written between braces, as in {${userpassword}}, goes through
        // EscapeBracedConnectionValue instead of being wrapped again.
        if (before == '{' && after == '}') return rdb::EscapeBracedConnectionValue(value);
        if (!rdb::ConnectionValueNeedsQuoting(value)) return value;
        if (!password) return refuse();
        return rdb::QuoteConnectionValue(value);
    }
    // .NET connection strings quote with ' or ", doubling the quote inside.
    if ((before == '"' && after == '"') || (before == '\'' && after == '\'')) return Double(value, before);
    // Quoting is needed for ; ' or " anywhere, or for a blank at either end; otherwise the value
    // goes in bare.
    bool needsQuoting = value.find_first_of(";'\"") != std::string::npos || HasEdgeBlank(value);
    if (!needsQuoting) return value;
    if (!password) return refuse();
    return "\"" + Double(value, '"') + "\"";
}

// Expanded text, plus whether the userpassword variable was encrypted during this expansion.
struct Expansion {
    std::string text;
    bool passwordEncrypted = false;
};

Result<Expansion> Expand(const std::string& tmpl, Target target, const OdbcConfig& odbc, bool passwordEncrypted,
                         const std::map<std::string, std::string>& values)
{
    // Matches ${name} whose name starts with a letter, followed by letters, digits or underscores;
    // the pattern is built once.
    static const std::regex variable(R"(\$\{([A-Za-z][A-Za-z0-9_]*)\})");
    Expansion out;
    size_t last = 0;
    for (auto it = std::sregex_iterator(tmpl.begin(), tmpl.end(), variable); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        size_t begin = static_cast<size_t>(m.position(0));
        size_t end = begin + static_cast<size_t>(m.length(0));
        // Copies the literal text between the previous match and this one; last moves past the
        // placeholder, and the tail after the final match is added after the loop.
        out.text.append(tmpl, last, begin - last);
        last = end;
        std::string name = m[1].str();
        auto v = values.find(name);
        if (v == values.end()) {
            out.text.append(m.str(0));  // another variable stays as written
            continue;
        }
        std::string value = v->second;
        // encrypt_variables lists whole placeholders such as ${userpassword}, so the full match is
        // compared without regard to case; a negative index means not listed.
        bool listed = utils::ContainsWithoutCase(odbc.encrypt_variables, m.str(0)) >= 0;
        // Only listed variables in aes mode are encrypted, and a password the caller marks as
        // already stored is skipped, so it is never encrypted twice.
        if (listed && odbc.encrypt_mode == "aes" && !(name == "userpassword" && passwordEncrypted)) {
            auto enc = encrypt::Encrypt(value);
            if (!enc.Ok()) return enc.err;
            value = enc.value;
            if (name == "userpassword") out.passwordEncrypted = true;
        }
        auto quoted = Quote(target, tmpl, begin, end, name, value);
        if (!quoted.Ok()) return quoted.err;
        out.text += quoted.value;
    }
    out.text.append(tmpl, last, std::string::npos);
    return out;
}

}  // namespace

// True only when every string is empty and all three numbers are zero.
bool OdbcConnectionParam::Empty() const
{
    return pwd.empty() && uid.empty() && windows_connection_string.empty() && linux_connection_string.empty() &&
           connection_string_for_dotnet.empty() && connection_timeout == 0 && query_timeout == 0 && max_return_rows == 0;
}

bool OdbcConfig::Empty() const { return encrypt_mode.empty() && encrypt_variables.empty() && connection_param.Empty(); }

Result<std::map<std::string, DbTypeEntry>> ParseDbTypes(const std::string& text)
{
    // Parses without exceptions, so malformed text comes back as a discarded value; a null
    // document, or a missing or null db_types, gives an empty map instead of an error.
    json j = json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: db_type.json is not valid JSON");
    std::map<std::string, DbTypeEntry> out;
    if (j.is_null()) return out;
    if (!j.is_object()) return Error::New("json: db_type.json must hold an object");
    auto types = j.find("db_types");
    if (types == j.end() || types->is_null()) return out;
    if (!types->is_object()) return MemberKindError("db_types", "an object");
    // Each entry is parsed before it is stored, so the first bad entry fails the whole file and
    // nothing partial is returned.
    for (auto& [name, entry] : types->items()) {
        DbTypeEntry e;
        if (Error err = ParseEntry(entry, e)) return err;
        out[name] = std::move(e);
    }
    return out;
}

void MergeDbTypes(const std::map<std::string, DbTypeEntry>& entries)
{
    std::unique_lock<std::shared_mutex> lock(g_tableMutex);
    // Overwrites entries with the same type name and keeps all others, so a second call adds to
    // the table instead of replacing it.
    for (const auto& [k, v] : entries) g_table[k] = v;
}

std::optional<DbTypeEntry> LookupDbType(const std::string& type)
{
    std::shared_lock<std::shared_mutex> lock(g_tableMutex);
    auto it = g_table.find(type);
    if (it == g_table.end()) return std::nullopt;
    return it->second;
}

Error Init()
{
    logging::Logger& log = AdminLogger();
    auto content = filesystem::ReadInstallFile(filesystem::kSetupInfo, {"db_type.json"});
    // Read and parse failures are each logged under their own label and returned, leaving the
    // table unchanged.
    if (!content.Ok()) {
        log.ErrErr("read db_type.json", content.err);
        return content.err;
    }
    auto entries = ParseDbTypes(content.value);
    if (!entries.Ok()) {
        log.ErrErr("json.Unmarshal", entries.err);
        return entries.err;
    }
    MergeDbTypes(entries.value);
    return {};
}

Result<ExpandedParam> getOdbcConnectionParam(const std::string& dbType, bool passwordEncrypted, const TemplateValues& values)
{
    // A port of "0", which is what to_string gives for an unset Port, becomes empty so ${port}
    // expands to nothing.
    std::string port = values.port == "0" ? std::string() : values.port;
    auto entry = LookupDbType(dbType);
    if (!entry || entry->odbc.Empty()) return Error::New("dbtye has no " + dbType + " config");
    const OdbcConfig& odbc = entry->odbc;
    // Only these eight names are replaced; any other ${...} in a template is left as written.
    const std::map<std::string, std::string> vars = {
        {"userpassword", values.userpassword}, {"user", values.user},           {"driver", values.driver},
        {"host", values.host},                 {"dbname", values.dbname},       {"port", port},
        {"servicename", values.servicename},   {"delimiter", values.delimiter},
    };
    const OdbcConnectionParam& t = odbc.connection_param;
    ExpandedParam out;
    // Each row binds one template to its target and its output field, so the five expansions share
    // one loop; dst is a reference, so the assignment fills out.param directly.
    struct Item {
        const std::string& tmpl;
        Target target;
        std::string& dst;
        bool isPwd;
    };
    Item items[] = {
        {t.pwd, Target::Plain, out.param.pwd, true},
        {t.uid, Target::Plain, out.param.uid, false},
        {t.windows_connection_string, Target::Odbc, out.param.windows_connection_string, false},
        {t.linux_connection_string, Target::Odbc, out.param.linux_connection_string, false},
        {t.connection_string_for_dotnet, Target::DotNet, out.param.connection_string_for_dotnet, false},
    };
    for (Item& item : items) {
        auto e = Expand(item.tmpl, item.target, odbc, passwordEncrypted, vars);
        if (!e.Ok()) return e.err;
        item.dst = e.value.text;
        // Only the pwd template's expansion decides pwdEncrypted; encryption inside the connection
        // strings does not affect it.
        if (item.isPwd) out.pwdEncrypted = e.value.passwordEncrypted;
    }
    out.param.connection_timeout = t.connection_timeout;
    out.param.query_timeout = t.query_timeout;
    out.param.max_return_rows = t.max_return_rows;
    return out;
}

namespace {
class SqlServerCreator : public DBCreator {
public:
    using DBCreator::DBCreator;
    // The delimiter is "," only when a port is set; the base creator always gives an empty one.
    Result<std::string> initDelimiter() const override { return std::string(m_params.Port != 0 ? "," : ""); }
};
}  // namespace

Error CheckDbType(const std::string& type)
{
    if (type == "sqlserver" || type == "postgres" || type == "oracle" || type == "dm") return {};
    return Error::New("dbtype [" + type + "] creator not implemented");
}

Result<std::unique_ptr<DBCreator>> newDBCreator(const DBParams& params)
{
    if (Error e = CheckDbType(params.DBType)) return e;
    // Only sqlserver gets its own creator; postgres, oracle and dm use the base creator.
    if (params.DBType == "sqlserver") return std::unique_ptr<DBCreator>(new SqlServerCreator(params));
    return std::make_unique<DBCreator>(params);
}

Result<rdb::ConnectionConfig> DBCreator::getDBConnectionCfg(const std::string& delimiter) const
{
    const DBParams& p = m_params;
    // Whether the effective password (NewUserPass or Password) is already stored; passed to
    // expansion so it is not encrypted a second time.
    bool flag = p.GetIsNewUserPwEncrypted();
    TemplateValues v;
    v.userpassword = p.GetNewUserPw();
    v.user = p.GetNewUser();
    v.driver = p.Driver;
    v.host = p.Host;
    v.dbname = p.NewDBName;
    v.port = std::to_string(p.Port);
    v.servicename = p.ServiceName;
    v.delimiter = delimiter;
    auto expanded = getOdbcConnectionParam(p.DBType, flag, v);
    if (!expanded.Ok()) {
        AdminLogger().ErrErr("getOdbcConnectionParam", expanded.err);
        return expanded.err;
    }
    OdbcConnectionParam& x = expanded.value.param;
    // A plain password goes into the stored form, once.
    if (!flag && !expanded.value.pwdEncrypted) {
        auto enc = encrypt::Encrypt(x.pwd);
        if (!enc.Ok()) {
            AdminLogger().ErrErr("encrypt.Encrypt", enc.err);
            return enc.err;
        }
        x.pwd = enc.value;
    }
    rdb::ConnectionConfig c;
    c.connection_mode = p.ConnectionMode;
    if (p.DBType == "dm") c.database_type = "DM";
    if (p.DBType == "oracle") c.database_type = "ORACLE";
    if (p.DBType == "postgres") c.database_type = "PostgreSQL";
    if (p.DBType == "sqlserver") c.database_type = "SQLServer";
    rdb::ConnectionParam& cp = c.connection_param;
    cp.windows_connection_string = x.windows_connection_string;
    cp.linux_connection_string = x.linux_connection_string;
    cp.connection_string_for_dotnet = x.connection_string_for_dotnet;
    cp.uid = x.uid;
    cp.pwd = x.pwd;
    // The DSN, both timeouts, charset and driver are fixed values here, whatever the table entry
    // holds.
    cp.dsn = "PLM";
    cp.connection_timeout = 120;
    cp.query_timeout = 120;
    cp.charset = "";
    cp.character_code = p.DBType == "dm" ? "PG_UTF8" : "";
    cp.driver = "";
    return c;
}

// Each step's failure is logged under that step's name and returned, so a bad type, delimiter or
// expansion stops before the next step.
Result<rdb::ConnectionConfig> GetConnectionCfg(const DBParams& params)
{
    auto creator = newDBCreator(params);
    if (!creator.Ok()) {
        AdminLogger().ErrErr("newDBCreator", creator.err);
        return creator.err;
    }
    auto delimiter = creator.value->initDelimiter();
    if (!delimiter.Ok()) {
        AdminLogger().ErrErr("initDelimiter", delimiter.err);
        return delimiter.err;
    }
    auto cfg = creator.value->getDBConnectionCfg(delimiter.value);
    if (!cfg.Ok()) {
        AdminLogger().ErrErr("getDBConnectionCfg", cfg.err);
        return cfg.err;
    }
    return cfg;
}

}  // namespace setupkit::db
