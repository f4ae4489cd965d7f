#pragma once
// The platform's contexts.
//  - CGlobalContext: the process-wide context that the server engine (hostcore)
//    fills from what the upgrade panel hands it: folders, service-discovery
//    entries, runtime parameters, the database kind and driver, the server
//    token. From the runtime parameters it knows the configuration database
//    ("/vorn/plm/runtime/global/config_datasource") and the business database
//    ("/vorn/plm/runtime/global/business_datasource"), both in the etcd
//    connection-record form {"content": {"connection_mode", "connection_param",
//    "database_type"}, ...} with the password in its stored form.
//  - CHandlerContext: the context of one request (one strategy step): service,
//    language, vault, user, snapshot, recycle-bin mode, the business database's
//    connection and transaction, new object ids, and the permission and audit
//    centres. Its queries and persistence (kel/query.h, kel/persistence.h) run
//    on its connection inside its transaction; with a snapshot set they read and
//    write the history tables of that snapshot.
#include "kel/exception.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CJsonObject;
class CEntity;
class CDBConnection;
class CDBTransaction;
class CDatabaseMgr;
class CMetaDictionary;
class CAuthCenter;
class CAuditCenter;
enum DBType : int32_t;

// Which objects the handler context's queries see with regard to the recycle bin.
enum RecycleMode : int32_t {
    RECYCLE_EXCLUDE = 0,  // objects not in the recycle bin (the default)
    RECYCLE_INCLUDE = 1,  // all objects
    RECYCLE_ONLY = 2,     // only objects in the recycle bin
};

namespace KELCode {
// A platform service the discovery does not know.
constexpr int32_t ServiceNotFound = static_cast<int32_t>(0xA4C00205);
// A runtime parameter the engine needs is missing or malformed.
constexpr int32_t RuntimeParameterError = static_cast<int32_t>(0xA4C00206);
}  // namespace KELCode

// Service discovery over the entries below "/vorn/plm/services/": the key
// "/vorn/plm/services/<service>/<instance>" and as value either the base
// address as text ("http://127.0.0.1:8080") or a JSON object with "address".
class CSDInterface {
public:
    // The base address of a running instance of the service (the first in key
    // order); a failed status (KELCode::ServiceNotFound) when none is known.
    [[nodiscard]] CKELStatus Discover(const std::string& service, const std::string& affinityLabel,
                        const std::string& antiAffinityLabel, std::string& address) const;
    // The base address of the named instance of the service.
    [[nodiscard]] CKELStatus Discover(const std::string& service, const std::string& affinityLabel,
                        const std::string& antiAffinityLabel, const std::string& instance, std::string& address) const;

    // Adds or replaces one entry; a key outside "/vorn/plm/services/" or
    // without service and instance fails.
    CKELStatus Sync(const std::string& key, const std::string& value);
    void Clear();

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::map<std::string, std::string>> m_services;  // service -> instance -> address
};

// What the server engine's pre-initialisation hands over.
struct CGlobalContextSettings {
    std::string kind;
    std::string instance;
    std::string rootPath;
    std::string configPath;
    std::string logPath;
    std::string tempPath;
    std::string logName;
    std::string sdType;
    std::string affinityLabel;
    std::string antiAffinityLabel;
    std::string databaseDriver;
};

class CGlobalContext {
public:
    static CGlobalContext& Instance();

    // --- filled by the server engine ---
    // Folders, labels and the database driver; forgets an earlier initialisation.
    void PreInitialize(const CGlobalContextSettings& settings);
    CKELStatus SyncSD(const std::string& key, const std::string& value);
    void SyncRuntimeParameter(const std::string& key, const std::string& value, int64_t version);
    // Opens the configuration database, loads the metadata dictionary from it
    // and checks that the business database's record is readable. On failure
    // the context stays uninitialised and the exception passes on.
    void Initialize(const std::vector<std::string>& services, const std::shared_ptr<CJsonObject>& serverToken,
                    const std::string& dbKind, const std::string& hostname, int32_t port);
    void Uninitialize();
    bool IsInitialized() const;

    // --- read by the libraries ---
    std::string GetRootPath() const;
    std::string GetConfigPath() const;
    std::string GetLogPath() const;
    std::string GetTempPath() const;
    std::string GetKind() const;
    std::string GetDatabaseDriver() const;
    std::string GetDatabaseKind() const;
    std::string GetAffinityLabel() const;
    std::string GetAntiAffinityLabel() const;
    std::vector<std::string> GetServices() const;
    // A runtime parameter's value; false when it was never synchronised.
    bool GetRuntimeParameter(const std::string& key, std::string& value) const;

    std::shared_ptr<CDatabaseMgr> GetDatabasMgr() const;
    std::shared_ptr<CMetaDictionary> GetMetaDictionary() const;
    std::shared_ptr<CSDInterface> GetSDInterface() const;
    // The server's own authorisation object {"X-VORN-Lang", "X-VORN-ServerAuth"}
    // (a copy); the user, when given, does not change it.
    std::shared_ptr<CJsonObject> GetServerToken(const std::shared_ptr<CEntity>& user) const;

    // The connection configuration ("db_cfg" form: connection_mode,
    // connection_param with the plain password and the driver filled in,
    // database_type) of the configuration and of the business database; throws
    // when the runtime parameter is missing or unreadable.
    std::shared_ptr<CJsonObject> GetConfigDatabaseCfg() const;
    std::shared_ptr<CJsonObject> GetBusinessDatabaseCfg() const;
    // A new connection to the business database; throws when not initialised.
    std::shared_ptr<CDBConnection> CreateBusinessConnection() const;

    static constexpr const char* kConfigDatasourceKey = "/vorn/plm/runtime/global/config_datasource";
    static constexpr const char* kBusinessDatasourceKey = "/vorn/plm/runtime/global/business_datasource";

private:
    CGlobalContext();
    std::shared_ptr<CJsonObject> DatabaseCfgLocked(const char* key) const;

    mutable std::mutex m_mutex;
    CGlobalContextSettings m_settings;
    std::map<std::string, std::pair<std::string, int64_t>> m_runtimeParameters;
    std::vector<std::string> m_services;
    std::string m_dbKind;
    std::shared_ptr<CJsonObject> m_serverToken;
    std::shared_ptr<CDatabaseMgr> m_databaseMgr;
    std::shared_ptr<CMetaDictionary> m_metaDictionary;
    std::shared_ptr<CSDInterface> m_sd;
    std::shared_ptr<CDBConnection> m_configConnection;
    bool m_initialized = false;
};

class CHandlerContext {
public:
    CHandlerContext();
    ~CHandlerContext();
    CHandlerContext(const CHandlerContext&) = delete;
    CHandlerContext& operator=(const CHandlerContext&) = delete;

    void SetService(const std::string& service);
    const std::string& GetService() const { return m_service; }
    void SetLang(const std::string& lang);
    const std::string& GetLang() const { return m_lang; }
    void SetVault(const std::string& vault);
    const std::string& GetVault() const { return m_vault; }
    void SetUser(const std::shared_ptr<CEntity>& user);
    std::shared_ptr<CEntity> GetUser() const { return m_user; }
    // The snapshot (an object with internal name and object id, or empty): while
    // one is set, the context's queries and persistence work on the history
    // tables, on that snapshot's rows.
    void SetSnapshot(const std::shared_ptr<CEntity>& snapshot);
    std::shared_ptr<CEntity> GetSnapshot() const { return m_snapshot; }
    // See CRecycleContext.
    RecycleMode GetRecycleMode() const { return m_recycleMode; }
    void SetRecycleMode(RecycleMode mode) { m_recycleMode = mode; }

    // Opens the business database's connection and its transaction. Throws
    // CKELException (KELCode::NotInitialized) before the engine is initialised.
    void Initialize();
    // The same on a connection opened elsewhere (a recording connection in tests).
    void Initialize(const std::shared_ptr<CDBConnection>& connection);
    bool IsInitialized() const { return m_connection != nullptr; }
    // The metadata dictionary the context's queries and persistence work with:
    // the one set here, else the engine's (CGlobalContext::GetMetaDictionary).
    void SetMetaDictionary(const std::shared_ptr<CMetaDictionary>& dictionary);
    std::shared_ptr<CMetaDictionary> GetMetaDictionary() const;
    std::shared_ptr<CDBConnection> GetDatabaseConnection() const { return m_connection; }
    DBType GetDatabaseType() const;
    std::shared_ptr<CDBTransaction> GetTransaction() const { return m_transaction; }

    // New object ids of a class from its sequence "seq_id_" + class internal
    // name, drawn on the context's connection in one statement; count 0 gives
    // none. Throws for an unknown class or a refused statement.
    int64_t CreateObjectId(const std::string& className);
    std::vector<int64_t> BatchCreateObjectId(const std::string& className, int32_t count);

    // The authorisation object passed to platform services: the server token in
    // the context's language.
    std::shared_ptr<CJsonObject> GetAuth() const;
    std::string GetAffinityLabel() const;
    std::string GetAntiAffinityLabel() const;

    void SetAuthCenter(const std::shared_ptr<CAuthCenter>& center);
    std::shared_ptr<CAuthCenter> GetAuthCenter() const { return m_authCenter; }
    void SetAuditCenter(const std::shared_ptr<CAuditCenter>& center);
    std::shared_ptr<CAuditCenter> GetAuditCenter() const { return m_auditCenter; }

private:
    std::string m_service, m_lang, m_vault;
    std::shared_ptr<CEntity> m_user, m_snapshot;
    std::shared_ptr<CDBConnection> m_connection;
    std::shared_ptr<CDBTransaction> m_transaction;
    std::shared_ptr<CMetaDictionary> m_metaDictionary;
    int32_t m_dbType = 0;
    std::shared_ptr<CAuthCenter> m_authCenter;
    std::shared_ptr<CAuditCenter> m_auditCenter;
    RecycleMode m_recycleMode = RECYCLE_EXCLUDE;
};

// The recycle-bin setting of a handler context, opened for one piece of work:
// the setters change the context's mode, and the mode found at construction
// is put back when the recycle context goes (also when an exception passes).
class CRecycleContext {
public:
    explicit CRecycleContext(CHandlerContext& context);
    ~CRecycleContext();
    CRecycleContext(const CRecycleContext&) = delete;
    CRecycleContext& operator=(const CRecycleContext&) = delete;

    bool IsExcludeRecycle() const;
    bool IsIncludeRecycle() const;
    bool IsOnlyRecycle() const;
    void SetExcludeRecycle();
    void SetIncludeRecycle();
    void SetOnlyRecycle();

private:
    CHandlerContext& m_context;
    RecycleMode m_saved;
};
