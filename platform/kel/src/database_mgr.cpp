// The connection factory: database type names, "db_cfg" configurations and connection strings.
#include "database_internal.h"

#include "kel/json.h"
#include "kel/log.h"

#include <nlohmann/json.hpp>

using namespace keldb;

namespace {

// Every configuration fault goes through here. It logs one error record under the CreateConnection
// name, even when called from FromJson or BuildConnectionString, and then throws
// ConnectionConfigError with the same text.
[[noreturn]] void ConfigError(const std::string& detail)
{
    std::string text = "Connection config error: " + detail;
    CLog::Print(__FILE__, __LINE__, "CDatabaseMgr::CreateConnection", "errormsg", KELLogLevel::Error,
                text + KELHrText(KELDBCode::ConnectionConfigError));
    throw CKELException(KELDBCode::ConnectionConfigError, text);
}

// Replaces every "${windows_driver}" (any letter case); true when there was one.
bool ReplaceDriverPlaceholder(std::string& text, const std::string& driver)
{
    // The search is case-insensitive, so "Driver={${WINDOWS_DRIVER}}" with driver "X" becomes
    // "Driver={X}".
    static const std::string kPlaceholder = "${windows_driver}";
    bool found = false;
    size_t pos = 0;
    for (;;) {
        // The lower-cased copy is rebuilt on each pass because every replacement changes the
        // length of the text, and the positions in the copy must stay aligned with the original.
        std::string lower = ToLowerAscii(text);
        pos = lower.find(kPlaceholder, pos);
        if (pos == std::string::npos) break;
        found = true;
        text.replace(pos, kPlaceholder.size(), driver);
        // The search resumes after the inserted driver name, so a driver name that itself contains
        // the placeholder is not replaced again and the loop ends.
        pos += driver.size();
    }
    return found;
}

// Finds a member by name without regard to letter case. It returns the first match in the object's
// iteration order, or nullptr when there is none.
const nlohmann::json* Member(const nlohmann::json& object, const std::string& name)
{
    std::string wanted = ToLowerAscii(name);
    for (auto it = object.begin(); it != object.end(); ++it) {
        if (ToLowerAscii(it.key()) == wanted) return &it.value();
    }
    return nullptr;
}

// A missing or null member gives an empty text and an integer gives its decimal digits. Other
// numbers and booleans give their JSON spelling, so true becomes "true" and 1.5 becomes "1.5".
// Arrays and objects are configuration errors.
std::string TextMember(const nlohmann::json& object, const std::string& name)
{
    const nlohmann::json* v = Member(object, name);
    if (!v || v->is_null()) return std::string();
    if (v->is_string()) return v->get<std::string>();
    if (v->is_number_integer()) return std::to_string(v->get<int64_t>());
    if (v->is_number() || v->is_boolean()) return v->dump();
    ConfigError("member [" + name + "] is not a text");
}

// A missing or null member gives 0 seconds, and so does a string of only blanks. A JSON integer is
// taken as it is and any other string is parsed as DBVT_I4, so "30" gives 30. A fractional number
// or a boolean is an error, and so is anything below 0 or above INT32_MAX.
int32_t SecondsMember(const nlohmann::json& object, const std::string& name)
{
    const nlohmann::json* v = Member(object, name);
    if (!v || v->is_null()) return 0;
    int64_t n = 0;
    if (v->is_number_integer()) {
        n = v->get<int64_t>();
    } else if (v->is_string() && !Trim(v->get<std::string>()).empty()) {
        DBVariantValue parsed;
        try {
            CDBVariantHelper::StringToVariant(v->get<std::string>(), DBVT_I4, parsed);
        } catch (const CKELException&) {
            ConfigError("member [" + name + "] is not a number of seconds");
        }
        n = parsed.intVal;
    } else if (!v->is_string()) {
        ConfigError("member [" + name + "] is not a number of seconds");
    }
    if (n < 0 || n > INT32_MAX) ConfigError("member [" + name + "] is out of range");
    return static_cast<int32_t>(n);
}

}  // namespace

// Invalid JSON and a non-object root are configuration errors, which are logged. A missing or
// non-object "connection_param" throws a JSON error code instead, without a log record. Mode and
// type come from the root and every other field from "connection_param".
DBConnectionConfig DBConnectionConfig::FromJson(const std::string& jsonText)
{
    nlohmann::json root;
    try {
        root = nlohmann::json::parse(jsonText);
    } catch (const nlohmann::json::exception&) {
        ConfigError("the configuration is not valid JSON");
    }
    if (!root.is_object()) ConfigError("the configuration is not a JSON object");
    const nlohmann::json* param = Member(root, "connection_param");
    if (!param) throw CKELException(KELCode::JsonMemberNotExist, "json member [connection_param] not exist!");
    if (!param->is_object()) throw CKELException(KELCode::JsonMemberTypeMismatch, "json member [connection_param] is not Object!");

    DBConnectionConfig c;
    c.connectionMode = TextMember(root, "connection_mode");
    c.databaseType = TextMember(root, "database_type");
    c.windowsConnectionString = TextMember(*param, "windows_connection_string");
    c.linuxConnectionString = TextMember(*param, "linux_connection_string");
    c.dsn = TextMember(*param, "dsn");
    c.uid = TextMember(*param, "uid");
    c.pwd = TextMember(*param, "pwd");
    c.charset = TextMember(*param, "charset");
    c.characterCode = TextMember(*param, "character_code");
    c.driver = TextMember(*param, "driver");
    c.connectionTimeout = SecondsMember(*param, "connection_timeout");
    c.queryTimeout = SecondsMember(*param, "query_timeout");
    return c;
}

// The name is trimmed and case-folded, so " SQLServer " is recognised. "postgres" is accepted as
// an alias, and any other name gives DBTYPE_UNKNOWN.
DBType CDatabaseMgr::ParseDBType(const std::string& name)
{
    std::string n = ToLowerAscii(Trim(name));
    if (n == "sqlserver") return DBTYPE_SQLSERVER;
    if (n == "oracle") return DBTYPE_ORACLE;
    if (n == "postgresql" || n == "postgres") return DBTYPE_POSTGRESQL;
    return DBTYPE_UNKNOWN;
}

// A false value is always stored as 0. A true value is stored as 1 for SQL Server and as -1 for
// every other type.
int32_t CDatabaseMgr::GetStoredBool(DBType type, bool value)
{
    if (!value) return 0;
    return type == DBTYPE_SQLSERVER ? 1 : -1;
}

std::string CDatabaseMgr::BuildConnectionString(const DBConnectionConfig& config, const std::string& driverName)
{
    // An empty mode means ODBC; any other mode than "odbc" is refused.
    std::string mode = ToLowerAscii(Trim(config.connectionMode));
    if (!mode.empty() && mode != "odbc") ConfigError("connection mode [" + config.connectionMode + "] is not supported");

    // A driver name passed by the caller takes precedence over the driver in the configuration.
    std::string driver = !driverName.empty() ? driverName : config.driver;
    std::string cs;
    // Precedence is the Windows string, then the Linux string, then a DSN. A string counts as set
    // only if it holds more than blanks. A placeholder with no driver to put in is an error, while
    // a string without a placeholder needs no driver.
    if (!Trim(config.windowsConnectionString).empty() || !Trim(config.linuxConnectionString).empty()) {
        cs = !Trim(config.windowsConnectionString).empty() ? config.windowsConnectionString : config.linuxConnectionString;
        if (ReplaceDriverPlaceholder(cs, driver) && driver.empty()) {
            ConfigError("the connection string needs the ODBC driver name, which is not set");
        }
    } else if (!config.dsn.empty()) {
        cs = "dsn=" + config.dsn;
        if (!config.charset.empty()) cs += ";charset=" + config.charset;
        if (!config.characterCode.empty()) cs += ";character_code=" + config.characterCode;
        // The type is compared as written here, without trimming or case folding.
        if (config.databaseType == "PostgreSQL") cs += ";MaxVarCharSize=0";
    } else {
        ConfigError("neither a connection string nor a data source name is given");
    }

    if (!config.uid.empty()) {
        // Braces do not quote a user name for every driver: refuse what would change the string.
        if (config.uid.find_first_of(";{}") != std::string::npos) {
            ConfigError("the user name holds a character that a connection string cannot carry");
        }
        // A ';' is added only when needed, so "dsn=a;" plus a user "u" gives "dsn=a;uid=u". Both
        // branches above leave the string non-empty, so back() has a character to read.
        if (cs.back() != ';') cs += ';';
        cs += "uid=" + config.uid;
    }
    // The password is wrapped in braces with each '}' doubled, so a}b is sent as pwd={a}}b}.
    if (!config.pwd.empty()) {
        std::string quoted;
        for (char c : config.pwd) {
            quoted += c;
            if (c == '}') quoted += '}';
        }
        if (cs.back() != ';') cs += ';';
        cs += "pwd={" + quoted + "}";
    }
    return cs;
}

std::shared_ptr<CDBConnection> CDatabaseMgr::CreateConnection(const CJsonObject& dbCfg) const
{
    // The JSON object is turned into text and parsed again by FromJson, so both entry points apply
    // the same rules.
    return CreateConnection(DBConnectionConfig::FromJson(dbCfg.ToJson()));
}

std::shared_ptr<CDBConnection> CDatabaseMgr::CreateConnection(const DBConnectionConfig& config) const
{
    // The manager's driver name, read under its lock, fills any driver placeholder.
    // connection_timeout becomes the login timeout.
    std::string cs = BuildConnectionString(config, GetDatabaseDriver());
    std::shared_ptr<CDBConnection> connection = OpenOdbcConnection(cs, config.databaseType, config.connectionTimeout);
    // Each new connection shares the manager's current property-type configuration object.
    connection->SetPropertyTypeConfig(GetPropertyTypeConfig());
    return connection;
}

std::shared_ptr<CDBConnection> CDatabaseMgr::CreateConnection(const std::string& odbcConnectionString,
                                                              const std::string& databaseType) const
{
    if (Trim(odbcConnectionString).empty()) ConfigError("the connection string is empty");
    // A login timeout of 0 leaves the driver's own default, because Open sets the attribute only
    // for positive values.
    std::shared_ptr<CDBConnection> connection = OpenOdbcConnection(odbcConnectionString, databaseType, 0);
    connection->SetPropertyTypeConfig(GetPropertyTypeConfig());
    return connection;
}

void CDatabaseMgr::SetDatabaseDriver(const std::string& driverName)
{
    // m_mutex guards both the driver name and the property-type configuration, so they can be set
    // while other threads create connections.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_driver = driverName;
}

std::string CDatabaseMgr::GetDatabaseDriver() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_driver;
}

void CDatabaseMgr::SetPropertyTypeConfig(std::shared_ptr<CPropertyTypeConfig> config)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A null argument is replaced by a default-constructed configuration.
    m_propertyTypes = config ? std::move(config) : std::make_shared<CPropertyTypeConfig>();
}

std::shared_ptr<CPropertyTypeConfig> CDatabaseMgr::GetPropertyTypeConfig() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_propertyTypes;
}
