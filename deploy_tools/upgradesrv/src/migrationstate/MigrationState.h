#pragma once
// The state of one strategy step: the open connection to the 2024 database,
// its type and a transaction on it, the acting user, the target version, the
// 2024 database's name and owner, the language, the optional step parameter
// and the client-configuration identifier; and the folders of the upgrade
// configuration on the workspace. Filled from the upgrade-context JSON.
#include <cstdint>
#include <memory>
#include <string>

class CJsonObject;
class CEntity;
class CDBConnection;
class CDBTransaction;
enum DBType : int32_t;

class CMigrationState {
public:
    CMigrationState();
    CMigrationState(const CMigrationState& other);
    CMigrationState& operator=(const CMigrationState& other);
    ~CMigrationState();

    // Fills the members from the upgrade-context JSON and opens the connection
    // to the 2024 database with a transaction on it.
    void Initialize(const CJsonObject& context);
    // Releases the transaction, then the connection.
    void Uninitialize();

    std::shared_ptr<CDBConnection> GetDatabaseConnection() const;
    DBType GetDatabaseType() const;
    std::shared_ptr<CDBTransaction> GetTransaction() const;
    const std::shared_ptr<CEntity> GetUser() const;
    std::string GetVersion() const;
    std::string GetDBName() const;
    std::string GetDBUser() const;
    std::string GetLang() const;
    // Empty when the context had no "param".
    const std::shared_ptr<CJsonObject> GetParam() const;

    std::string GetClientConfigIdent();
    // Sets a new UUID as the client-configuration identifier.
    void SetClientConfigIdent();

    // <workspace root>/install/upgrade
    std::string GetUpgradeCfgPath() const;
    // <upgrade folder>/supported_version/<version>
    std::string GetVersionUpgradeCfgPath() const;
    // "support_multilang_config" of the version's global.json.
    bool SupportMuliLangConfig();
    // The client configuration's language, or "" when it has none.
    std::string GetCurrentLang();
    // The client metadata folder, "$lang$" replaced by the current language.
    std::string GetClientMetaPath();

private:
    std::shared_ptr<CDBConnection> m_dbConn;
    DBType m_dbType;
    std::shared_ptr<CDBTransaction> m_transaction;
    std::shared_ptr<CEntity> m_user;
    std::string m_version;
    std::string m_dbName;
    std::string m_dbUser;
    std::string m_lang;
    std::string m_clientConfigIdent;
    std::shared_ptr<CJsonObject> m_param;
};
