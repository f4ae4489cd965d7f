/*
 * Holds the process-wide engine state and the per-request state built on it. The global context is
 * set up in order: PreInitialize stores settings and wipes earlier state, SyncSD and
 * SyncRuntimeParameter feed in service addresses and runtime records, and Initialize reads the two
 * datasource records, opens the config connection and loads the meta dictionary. The global fields
 * share one mutex, and connection records are decoded again from runtime parameters on every
 * request for them. Handler contexts take a business connection and its transaction from the
 * global context, and fall back to its dictionary and token; CRecycleContext saves and restores a
 * handler's recycle mode.
 */
#include "kel/context.h"

#include "kel/audit.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/meta.h"
#include "kel/os.h"
#include "kel/permission.h"
#include "kel/secrets.h"
#include "kel/string.h"
#include "fail.h"

#include <nlohmann/json.hpp>

namespace {

const char* const kServicesPrefix = "/vorn/plm/services/";
const char* const kPropertyTypesFile = "install/setup_info/property_types.json";

// Returns a lowered copy. Service names are stored and looked up through it, so service lookups
// ignore case while instance names stay case-sensitive.
std::string Lower(std::string s)
{
    CStringHelper::ToLower(s);
    return s;
}

using kelinner::Fail;

}  // namespace

// ---------------------------------------------------------------------------
// Service discovery

CKELStatus CSDInterface::Sync(const std::string& key, const std::string& value)
{
    // Keys are the prefix followed by service/instance. For example, prefix + "Auth/n1" is stored
    // under service "auth" and instance "n1", and prefix + "Auth/a/b" gives instance "a/b", since
    // only the first slash splits.
    const std::string prefix = kServicesPrefix;
    if (key.compare(0, prefix.size(), prefix) != 0)
        return CKELStatus(false, KELCode::ServiceNotFound, "not a service-discovery key: " + key);
    std::string rest = key.substr(prefix.size());
    size_t slash = rest.find('/');
    std::string service = rest.substr(0, slash);
    // Without a slash the instance is empty and the key is refused below.
    std::string instance = slash == std::string::npos ? std::string() : rest.substr(slash + 1);
    if (service.empty() || instance.empty())
        return CKELStatus(false, KELCode::ServiceNotFound, "a service-discovery key names a service and an instance: " + key);

    std::string address = value;
    CStringHelper::Trim(address);
    // A value starting with a brace is read as a JSON object, and the first key equal to "address"
    // in any case that has a string value gives the address. Any other value is taken as the
    // address itself after trimming.
    if (!address.empty() && address.front() == '{') {
        // Parsing with exceptions off yields a discarded value on bad JSON, which is not an
        // object, so the address stays empty and the entry is refused.
        nlohmann::json doc = nlohmann::json::parse(address, nullptr, false);
        address.clear();
        if (doc.is_object())
            for (auto it = doc.begin(); it != doc.end(); ++it)
                if (Lower(it.key()) == "address" && it->is_string()) {
                    address = it->get<std::string>();
                    break;
                }
    }
    if (address.empty())
        return CKELStatus(false, KELCode::ServiceNotFound, "a service-discovery entry without an address: " + key);
    std::lock_guard<std::mutex> lock(m_mutex);
    // A repeated key for the same service and instance overwrites the earlier address.
    m_services[Lower(service)][instance] = address;
    return CKELStatus::OK();
}

void CSDInterface::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_services.clear();
}

CKELStatus CSDInterface::Discover(const std::string& service, const std::string&, const std::string&,
                                  std::string& address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // A service with no instances is reported the same way as an unknown one.
    auto it = m_services.find(Lower(service));
    if (it == m_services.end() || it->second.empty())
        return CKELStatus(false, KELCode::ServiceNotFound, "no instance of the service [" + service + "] is known");
    // Any instance will do here, so the first entry of the service's instance map is returned.
    address = it->second.begin()->second;
    return CKELStatus::OK();
}

CKELStatus CSDInterface::Discover(const std::string& service, const std::string&, const std::string&,
                                  const std::string& instance, std::string& address) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The instance name must match exactly; only the service name is lowered.
    auto it = m_services.find(Lower(service));
    if (it != m_services.end())
        if (auto inst = it->second.find(instance); inst != it->second.end()) {
            address = inst->second;
            return CKELStatus::OK();
        }
    return CKELStatus(false, KELCode::ServiceNotFound,
                      "the instance [" + instance + "] of the service [" + service + "] is not known");
}

// ---------------------------------------------------------------------------
// Global context

CGlobalContext& CGlobalContext::Instance()
{
    static CGlobalContext instance;
    return instance;
}

CGlobalContext::CGlobalContext()
    : m_databaseMgr(std::make_shared<CDatabaseMgr>()), m_sd(std::make_shared<CSDInterface>())
{
}

void CGlobalContext::PreInitialize(const CGlobalContextSettings& settings)
{
    // Must run before the Sync calls and Initialize, because it wipes runtime parameters, service
    // addresses, token, dictionary and config connection, so anything synced earlier is lost. It
    // also pushes the root path, database driver and log folder to their process-wide holders.
    std::lock_guard<std::mutex> lock(m_mutex);
    m_settings = settings;
    m_runtimeParameters.clear();
    m_sd->Clear();
    m_services.clear();
    m_dbKind.clear();
    m_serverToken.reset();
    m_metaDictionary.reset();
    m_configConnection.reset();
    m_initialized = false;
    CLocalPathConfig::SetRootPath(settings.rootPath);
    m_databaseMgr->SetDatabaseDriver(settings.databaseDriver);
    if (!settings.logPath.empty()) CLog::SetLogFolder(settings.logPath);
}

CKELStatus CGlobalContext::SyncSD(const std::string& key, const std::string& value)
{
    return m_sd->Sync(key, value);
}

void CGlobalContext::SyncRuntimeParameter(const std::string& key, const std::string& value, int64_t version)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The version is stored with the value but not compared, so the last call wins even with a
    // lower version.
    m_runtimeParameters[key] = {value, version};
}

std::shared_ptr<CJsonObject> CGlobalContext::DatabaseCfgLocked(const char* key) const
{
    // The caller must hold m_mutex, and every caller here locks it first. A missing or empty
    // parameter ends in Fail with RuntimeParameterError.
    auto it = m_runtimeParameters.find(key);
    if (it == m_runtimeParameters.end() || it->second.first.empty())
        Fail("CGlobalContext::GetDatabaseCfg", std::string("runtime parameter not synchronized: ") + key,
             KELCode::RuntimeParameterError);
    std::shared_ptr<CJsonObject> content;
    std::shared_ptr<CJsonObject> param;
    // The record must be JSON with a content object holding connection_param. A parse or lookup
    // error from CJsonObject is reported as RuntimeParameterError naming the key.
    try {
        CJsonObject record;
        record.CreateFrom(it->second.first);
        content = GetJsonObject(record, "content");
        param = GetSharedJsonObject(*content, "connection_param");
    } catch (const CKELException& e) {
        Fail("CGlobalContext::GetDatabaseCfg",
             std::string("runtime parameter is not a connection record: ") + key + " (" + e.what() + ")",
             KELCode::RuntimeParameterError);
    }
    if (!param)
        Fail("CGlobalContext::GetDatabaseCfg", std::string("connection record without connection_param: ") + key,
             KELCode::RuntimeParameterError);
    // The record keeps the password in its stored form; it is opened only here.
    param->SetStringValue("pwd", kelsecrets::DecryptStoredPassword(m_settings.rootPath, param->GetStringValue("pwd")));
    // In every value of connection_param, each ${windows_driver} placeholder, matched ignoring
    // case, is replaced by the configured driver. A value is written back only when a replacement
    // happened.
    std::vector<std::string> keys;
    param->GetAllKey(keys);
    for (const std::string& k : keys) {
        std::string value = param->GetStringValue(k);
        if (CStringHelper::ReplaceStringNoCase(value, "${windows_driver}", m_settings.databaseDriver) > 0)
            param->SetStringValue(k, value);
    }
    // Returns content rather than param; callers pass the whole section to CreateConnection.
    return content;
}

void CGlobalContext::Initialize(const std::vector<std::string>& services, const std::shared_ptr<CJsonObject>& serverToken,
                                const std::string& dbKind, const std::string& hostname, int32_t port)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // The context is marked uninitialized and the dictionary and config connection are dropped
    // first, so a Fail or throw in any later step leaves it reported as not initialized rather
    // than half-built.
    m_initialized = false;
    m_metaDictionary.reset();
    m_configConnection.reset();
    // An empty root path means PreInitialize has not run with settings.
    if (m_settings.rootPath.empty())
        Fail("CGlobalContext::Initialize", "the server engine is not pre-initialized (no workspace root)",
             KELCode::NotInitialized);

    std::shared_ptr<CJsonObject> configCfg = DatabaseCfgLocked(kConfigDatasourceKey);
    // The business record is only decoded here and its result dropped, so a missing business
    // datasource fails start-up rather than the first request.
    DatabaseCfgLocked(kBusinessDatasourceKey);  // readable before any step needs it
    // Every connection from here on hands out the installation's configured property types.
    m_databaseMgr->SetPropertyTypeConfig(
        CPropertyTypeConfig::LoadFromFile(CFilePathHelper::AppendPath(m_settings.rootPath, kPropertyTypesFile)));
    // Created after SetPropertyTypeConfig, so it already carries the installation's property
    // types. The dictionary is loaded through it while m_mutex is still held.
    std::shared_ptr<CDBConnection> config = m_databaseMgr->CreateConnection(*configCfg);
    auto dictionary = std::make_shared<CMetaDictionary>();
    dictionary->Load(config);

    // Fields are assigned only after the connection and dictionary have loaded, so m_initialized
    // turns true only with a complete state.
    m_services = services;
    // The token is copied, so later changes to the caller's object do not reach the context; a
    // null token becomes an empty object.
    m_serverToken = serverToken ? CopyJsonObject(*serverToken) : std::make_shared<CJsonObject>();
    m_dbKind = dbKind;
    m_configConnection = config;
    m_metaDictionary = dictionary;
    m_initialized = true;
    CLog::Print(__FILE__, __LINE__, "CGlobalContext::Initialize", "infomsg", KELLogLevel::Info,
                "server engine initialized. kind=" + m_settings.kind + " address=" + hostname + ":" +
                    std::to_string(port) + " meta elements=" + std::to_string(dictionary->GetElementCount()));
}

void CGlobalContext::Uninitialize()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Services, token, settings and runtime parameters are kept and only the connection-backed
    // state goes, so Initialize can run again afterwards.
    m_initialized = false;
    m_metaDictionary.reset();
    m_configConnection.reset();
}

bool CGlobalContext::IsInitialized() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_initialized;
}

// Each generated getter returns a copy of the string taken under m_mutex.
#define KEL_GLOBAL_GETTER(Name, expr)           \
    std::string CGlobalContext::Name() const    \
    {                                           \
        std::lock_guard<std::mutex> lock(m_mutex); \
        return expr;                            \
    }
KEL_GLOBAL_GETTER(GetRootPath, m_settings.rootPath)
KEL_GLOBAL_GETTER(GetConfigPath, m_settings.configPath)
KEL_GLOBAL_GETTER(GetLogPath, m_settings.logPath)
KEL_GLOBAL_GETTER(GetTempPath, m_settings.tempPath)
KEL_GLOBAL_GETTER(GetKind, m_settings.kind)
KEL_GLOBAL_GETTER(GetDatabaseDriver, m_settings.databaseDriver)
KEL_GLOBAL_GETTER(GetDatabaseKind, m_dbKind)
KEL_GLOBAL_GETTER(GetAffinityLabel, m_settings.affinityLabel)
KEL_GLOBAL_GETTER(GetAntiAffinityLabel, m_settings.antiAffinityLabel)
#undef KEL_GLOBAL_GETTER

std::vector<std::string> CGlobalContext::GetServices() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_services;
}

bool CGlobalContext::GetRuntimeParameter(const std::string& key, std::string& value) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    auto it = m_runtimeParameters.find(key);
    if (it == m_runtimeParameters.end()) return false;
    value = it->second.first;
    return true;
}

// m_databaseMgr and m_sd are set in the constructor and never reassigned in this file, so these
// two getters return without locking.
std::shared_ptr<CDatabaseMgr> CGlobalContext::GetDatabasMgr() const { return m_databaseMgr; }

std::shared_ptr<CMetaDictionary> CGlobalContext::GetMetaDictionary() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_metaDictionary;
}

std::shared_ptr<CSDInterface> CGlobalContext::GetSDInterface() const { return m_sd; }

// The entity argument is not read. Every caller gets its own copy of the stored token, or an empty
// object if none is set, so edits to the result stay local.
std::shared_ptr<CJsonObject> CGlobalContext::GetServerToken(const std::shared_ptr<CEntity>&) const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_serverToken ? CopyJsonObject(*m_serverToken) : std::make_shared<CJsonObject>();
}

std::shared_ptr<CJsonObject> CGlobalContext::GetConfigDatabaseCfg() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return DatabaseCfgLocked(kConfigDatasourceKey);
}

std::shared_ptr<CJsonObject> CGlobalContext::GetBusinessDatabaseCfg() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return DatabaseCfgLocked(kBusinessDatasourceKey);
}

std::shared_ptr<CDBConnection> CGlobalContext::CreateBusinessConnection() const
{
    std::shared_ptr<CJsonObject> cfg;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Fails until Initialize has completed, even when runtime parameters are already synced.
        if (!m_initialized)
            Fail("CGlobalContext::CreateBusinessConnection",
                 "the server engine is not initialized; run the runtime check first", KELCode::NotInitialized);
        cfg = DatabaseCfgLocked(kBusinessDatasourceKey);
    }
    // Only the record decoding happens under m_mutex; the connection is opened after the lock is
    // released, so a slow connect does not hold up other callers of the global context.
    return m_databaseMgr->CreateConnection(*cfg);
}

// ---------------------------------------------------------------------------
// Handler context

CHandlerContext::CHandlerContext() = default;

CHandlerContext::~CHandlerContext()
{
    // The transaction first: released while open it rolls back what it holds.
    m_transaction.reset();
    // The connection is released only after the transaction, which itself holds a reference to it.
    m_connection.reset();
}

void CHandlerContext::SetService(const std::string& service) { m_service = service; }
void CHandlerContext::SetLang(const std::string& lang) { m_lang = lang; }
void CHandlerContext::SetVault(const std::string& vault) { m_vault = vault; }
void CHandlerContext::SetUser(const std::shared_ptr<CEntity>& user) { m_user = user; }
void CHandlerContext::SetSnapshot(const std::shared_ptr<CEntity>& snapshot) { m_snapshot = snapshot; }
void CHandlerContext::SetAuthCenter(const std::shared_ptr<CAuthCenter>& center) { m_authCenter = center; }
void CHandlerContext::SetAuditCenter(const std::shared_ptr<CAuditCenter>& center) { m_auditCenter = center; }

void CHandlerContext::Initialize()
{
    // Takes a new business connection from the global context, which fails unless Initialize has
    // completed.
    Initialize(CGlobalContext::Instance().CreateBusinessConnection());
}

void CHandlerContext::Initialize(const std::shared_ptr<CDBConnection>& connection)
{
    if (!connection) Fail("CHandlerContext::Initialize", "no database connection", KELCode::NotInitialized);
    std::shared_ptr<CDBTransaction> transaction;
    // A connection hands out one shared transaction while any holder keeps it alive, so contexts
    // on the same connection share its nesting depth.
    CKELStatus status = connection->GetTransaction(transaction);
    if (status.Failed()) Fail("CHandlerContext::Initialize", "connection->GetTransaction", status.GetErrorCode());
    // Both members are assigned only after the transaction has been obtained.
    m_transaction = transaction;
    m_connection = connection;
    // The type is kept as the connection reports it and cast back to DBType by GetDatabaseType.
    m_dbType = connection->GetDatabaseType();
}

DBType CHandlerContext::GetDatabaseType() const { return static_cast<DBType>(m_dbType); }

void CHandlerContext::SetMetaDictionary(const std::shared_ptr<CMetaDictionary>& dictionary)
{
    m_metaDictionary = dictionary;
}

std::shared_ptr<CMetaDictionary> CHandlerContext::GetMetaDictionary() const
{
    // A dictionary set on this context takes precedence. Otherwise the global one is used, which
    // is null before Initialize or after Uninitialize.
    return m_metaDictionary ? m_metaDictionary : CGlobalContext::Instance().GetMetaDictionary();
}

std::shared_ptr<CJsonObject> CHandlerContext::GetAuth() const
{
    std::shared_ptr<CJsonObject> auth = CGlobalContext::Instance().GetServerToken(m_user);
    // GetServerToken returns a fresh copy, so adding the language header here does not alter the
    // stored token.
    if (!m_lang.empty()) auth->SetStringValue("X-VORN-Lang", m_lang);
    return auth;
}

// Captures the handler's recycle mode at construction and restores it in the destructor, so Set
// calls through this guard last only for its scope. For example, a handler in EXCLUDE mode that
// sets ONLY here is back in EXCLUDE once the guard is destroyed.
CRecycleContext::CRecycleContext(CHandlerContext& context) : m_context(context), m_saved(context.GetRecycleMode()) {}
CRecycleContext::~CRecycleContext() { m_context.SetRecycleMode(m_saved); }
bool CRecycleContext::IsExcludeRecycle() const { return m_context.GetRecycleMode() == RECYCLE_EXCLUDE; }
bool CRecycleContext::IsIncludeRecycle() const { return m_context.GetRecycleMode() == RECYCLE_INCLUDE; }
bool CRecycleContext::IsOnlyRecycle() const { return m_context.GetRecycleMode() == RECYCLE_ONLY; }
void CRecycleContext::SetExcludeRecycle() { m_context.SetRecycleMode(RECYCLE_EXCLUDE); }
void CRecycleContext::SetIncludeRecycle() { m_context.SetRecycleMode(RECYCLE_INCLUDE); }
void CRecycleContext::SetOnlyRecycle() { m_context.SetRecycleMode(RECYCLE_ONLY); }

// Labels come straight from the global settings on each call.
std::string CHandlerContext::GetAffinityLabel() const { return CGlobalContext::Instance().GetAffinityLabel(); }
std::string CHandlerContext::GetAntiAffinityLabel() const { return CGlobalContext::Instance().GetAntiAffinityLabel(); }
