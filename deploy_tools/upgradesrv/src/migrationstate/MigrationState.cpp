/*
 * Holds the per-step upgrade state: Initialize reads the context JSON, rewrites the driver
 * placeholder in the connection parameters, opens the database connection and takes a transaction
 * on it. Uninitialize and the destructor release the transaction before the connection. The path
 * helpers build workspace folders from the root path and the target version, and the language and
 * metadata helpers read the version's global.json and the client language file on every call.
 * Copies share the connection, transaction, user and parameter objects.
 */
#include "MigrationState.h"

#include "LoggedFailure.h"
#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/string.h"

namespace {
// Matched without regard to letter case, so "${WINDOWS_DRIVER}" is replaced as well.
const char* const kDriverPlaceholder = "${windows_driver}";
}

CMigrationState::CMigrationState() : m_dbType(DBTYPE_UNKNOWN) {}

CMigrationState::CMigrationState(const CMigrationState& other)
    : m_dbConn(other.m_dbConn),
      m_dbType(other.m_dbType),
      m_transaction(other.m_transaction),
      m_user(other.m_user),
      m_version(other.m_version),
      m_dbName(other.m_dbName),
      m_dbUser(other.m_dbUser),
      m_lang(other.m_lang),
      m_clientConfigIdent(other.m_clientConfigIdent),
      m_param(other.m_param)
{
}

CMigrationState& CMigrationState::operator=(const CMigrationState& other)
{
    if (this == &other) return *this;
    m_dbConn = other.m_dbConn;
    m_dbType = other.m_dbType;
    m_transaction = other.m_transaction;
    m_user = other.m_user;
    m_version = other.m_version;
    m_dbName = other.m_dbName;
    m_dbUser = other.m_dbUser;
    m_lang = other.m_lang;
    m_clientConfigIdent = other.m_clientConfigIdent;
    m_param = other.m_param;
    return *this;
}

// The transaction goes before the connection it was taken on; then the remaining shared objects
// are let go.
CMigrationState::~CMigrationState()
{
    Uninitialize();
    m_param.reset();
    m_user.reset();
}

void CMigrationState::Initialize(const CJsonObject& context)
{
    m_user = GetJsonObject<CEntity>(context, "user");
    m_version = context.GetStringValue("version");
    m_dbName = context.GetStringValue("db_name");
    m_dbUser = context.GetStringValue("db_user");
    m_lang = context.GetStringValue("lang");
    // Without "param", m_param keeps whatever it held, which is null for a new state.
    if (context.IsExist("param")) m_param = GetJsonObject(context, "param");

    std::shared_ptr<CJsonObject> config = GetJsonObject(context, "db_cfg");
    CGlobalContext& global = CGlobalContext::Instance();
    const std::string driver = global.GetDatabaseDriver();
    std::shared_ptr<CJsonObject> param = GetSharedJsonObject(*config, "connection_param");
    if (!param) {
        // A null "connection_param" cannot be rewritten: treated as a member of the wrong kind.
        throw CKELException(KELCode::JsonMemberTypeMismatch, "json member [connection_param] is not Object!");
    }
    std::vector<std::string> keys;
    param->GetAllKey(keys);
    // Each string value that contains the placeholder gets the platform's driver name, e.g.
    // "DRIVER=${windows_driver}" with driver "X" becomes "DRIVER=X"; values without it are left as
    // they are.
    for (const std::string& key : keys) {
        std::string value = param->GetStringValue(key);
        if (CStringHelper::FindStringNoCase(value, kDriverPlaceholder) == std::string::npos) continue;
        CStringHelper::ReplaceStringNoCase(value, kDriverPlaceholder, driver);
        param->SetStringValue(key, value);
    }

    std::shared_ptr<CDatabaseMgr> databaseMgr = global.GetDatabasMgr();
    // The rewrite above has to happen first, because the connection is created from this
    // configuration.
    m_dbConn = databaseMgr->CreateConnection(*config);

    // On failure the record carries the code, but the exception carries only the code; m_dbType is
    // not yet set then.
    CKELStatus status = m_dbConn->GetTransaction(m_transaction);
    if (status.Failed()) {
        CLog::Print(__FILE__, __LINE__, "CMigrationState::Initialize", "errormsg", KELLogLevel::Error,
                    std::string("m_dbConn->GetTransaction") + KELHrText(status.GetErrorCode()));
        throw CKELException(status.GetErrorCode());
    }
    m_dbType = CDatabaseMgr::ParseDBType(m_dbConn->GetDatabaseTypeName());
}

void CMigrationState::Uninitialize()
{
    m_transaction.reset();
    m_dbConn.reset();
}

std::shared_ptr<CDBConnection> CMigrationState::GetDatabaseConnection() const { return m_dbConn; }
DBType CMigrationState::GetDatabaseType() const { return m_dbType; }
std::shared_ptr<CDBTransaction> CMigrationState::GetTransaction() const { return m_transaction; }
const std::shared_ptr<CEntity> CMigrationState::GetUser() const { return m_user; }
std::string CMigrationState::GetVersion() const { return m_version; }
std::string CMigrationState::GetDBName() const { return m_dbName; }
std::string CMigrationState::GetDBUser() const { return m_dbUser; }
std::string CMigrationState::GetLang() const { return m_lang; }
const std::shared_ptr<CJsonObject> CMigrationState::GetParam() const { return m_param; }

std::string CMigrationState::GetClientConfigIdent() { return m_clientConfigIdent; }

// Each call makes a new identifier; copies made earlier keep the old one.
void CMigrationState::SetClientConfigIdent() { m_clientConfigIdent = CStringHelper::CreateUUIDString(); }

std::string CMigrationState::GetUpgradeCfgPath() const
{
    std::string root;
    // A failing root lookup is logged and thrown with the status code instead of returning a
    // partial path.
    CKELStatus status = CLocalPathConfig::GetRootPath(root);
    if (status.Failed()) {
        CLog::Print(__FILE__, __LINE__, "CMigrationState::GetUpgradeCfgPath", "errormsg", KELLogLevel::Error,
                    std::string("CLocalPathConfig::GetRootPath") + KELHrText(status.GetErrorCode()));
        throw CKELException(status.GetErrorCode());
    }
    // For example, a root of "/ws" gives "/ws/install/upgrade".
    return root + "/install/upgrade";
}

std::string CMigrationState::GetVersionUpgradeCfgPath() const
{
    // For example, version "V1" gives "<root>/install/upgrade/supported_version/V1".
    return GetUpgradeCfgPath() + "/supported_version/" + m_version;
}

bool CMigrationState::SupportMuliLangConfig()
{
    CJsonObject global;
    global.CreateFromFile(GetVersionUpgradeCfgPath() + "/global.json");
    return global.GetBoolValue("support_multilang_config");
}

std::string CMigrationState::GetCurrentLang()
{
    const std::string versionPath = GetVersionUpgradeCfgPath();
    CJsonObject global;
    global.CreateFromFile(versionPath + "/global.json");
    // Without multi-language support the client language file is not read, and "" is returned.
    if (!global.GetBoolValue("support_multilang_config")) return {};
    // "client_lang_path" is relative to the version's client_config folder.
    const std::string langPath = versionPath + "/client/client_config/" + global.GetStringValue("client_lang_path");
    CJsonObject langFile;
    langFile.CreateFromFile(langPath);
    std::string lang = langFile.GetStringValue("Lang");
    // The language comes from the uploaded configuration and names a folder of it.
    if (!lang.empty() && (lang == "." || lang == ".." || lang.find_first_of(std::string("/\\\0", 3)) != std::string::npos)) {
        FailLogged("CMigrationState::GetCurrentLang",
                   "client language [" + lang + "] is not a folder name. file:" + langPath, KELCode::GeneralFailure);
    }
    return lang;
}

std::string CMigrationState::GetClientMetaPath()
{
    CJsonObject global;
    global.CreateFromFile(GetVersionUpgradeCfgPath() + "/global.json");
    std::string metaPath = global.GetStringValue("meta_path");
    // GetCurrentLang reads global.json again and may throw on a bad language.
    const std::string lang = GetCurrentLang();
    // With no language, "$lang$" stays in the path; e.g. "meta/$lang$" with "en" becomes "meta/en"
    // under the version's client_config folder.
    if (!lang.empty()) CStringHelper::ReplaceStringNoCase(metaPath, "$lang$", lang);
    return GetVersionUpgradeCfgPath() + "/client/client_config/" + metaPath;
}
