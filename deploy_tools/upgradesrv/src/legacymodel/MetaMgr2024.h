#pragma once
// The process-wide entry to the 2024 metadata: one dictionary per metadata
// folder, loaded once and shared by every caller in the process.
#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "MigrationState.h"

class CMetaDictionary2024;

class CMetaMgr2024 {
public:
    static CMetaMgr2024& Instance();
    // Releases the manager and its cache; dictionaries handed out stay usable.
    static void Destory();

    // The dictionary of the uploaded client metadata folder. It is loaded again
    // when the folder was replaced since it was loaded (a new upload of the client
    // configuration), and when `clientConfigIdent` is not empty and differs from
    // the identifier it was loaded under.
    std::shared_ptr<CMetaDictionary2024> LoadClientMeta(const std::string& clientMetaPath,
                                                        const std::string& clientConfigIdent = std::string());
    // The dictionary of the shipped 2024 metadata: `versionUpgradeCfgPath` + "/Meta".
    std::shared_ptr<CMetaDictionary2024> LoadOriginalMeta(const std::string& versionUpgradeCfgPath);

    // The same through the migration state: its client metadata folder and client
    // configuration identifier; its version folder.
    std::shared_ptr<CMetaDictionary2024> LoadClientMeta(CMigrationState& state)
    {
        return LoadClientMeta(state.GetClientMetaPath(), state.GetClientConfigIdent());
    }
    std::shared_ptr<CMetaDictionary2024> LoadOriginalMeta(CMigrationState& state)
    {
        return LoadOriginalMeta(state.GetVersionUpgradeCfgPath());
    }

private:
    struct Entry;

    CMetaMgr2024();
    ~CMetaMgr2024();
    CMetaMgr2024(const CMetaMgr2024&) = delete;
    CMetaMgr2024& operator=(const CMetaMgr2024&) = delete;

    static CMetaMgr2024* GetInstance();
    // The cache step of both loads. `checkFresh`: reload when the folder changed or
    // the identifier differs (client metadata only).
    std::shared_ptr<CMetaDictionary2024> LoadMeta(const std::string& path, bool checkFresh, const std::string& ident);

    std::mutex m_cacheMutex;  // guards m_cache; never held while a folder is read
    // Lower-cased folder path to its entry; an entry holds a dictionary only after
    // a successful load.
    std::map<std::string, std::shared_ptr<Entry>> m_cache;

    static std::atomic<CMetaMgr2024*> s_instance;
    static std::mutex s_mutex;
};
