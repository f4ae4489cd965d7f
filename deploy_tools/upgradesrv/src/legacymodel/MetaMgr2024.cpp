#include "MetaMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaSupport2024.h"

#include <sys/stat.h>

#include <array>


namespace {

// What identifies one version of a metadata folder on disk: the folder and its
// index file. An upload empties the client configuration and unpacks it anew,
// which gives both new inodes or change times.
struct FileStamp {
    bool exists = false;
    dev_t device = 0;
    ino_t inode = 0;
    off_t size = 0;
    int64_t modified = 0;
    int64_t changed = 0;
    bool operator==(const FileStamp&) const = default;
};

using FolderStamp = std::array<FileStamp, 2>;

FolderStamp TakeStamp(const std::string& folder)
{
    static const char* const kParts[] = {"", "/Meta.xml"};
    FolderStamp stamp;
    for (size_t i = 0; i < stamp.size(); ++i) {
        struct stat st {};
        const std::string path = folder + kParts[i];
        if (::stat(path.c_str(), &st) != 0) continue;
        FileStamp& s = stamp[i];
        s.exists = true;
        s.device = st.st_dev;
        s.inode = st.st_ino;
        s.size = st.st_size;
        s.modified = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
        s.changed = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
    }
    return stamp;
}

}  // namespace

struct CMetaMgr2024::Entry {
    std::mutex mutex;  // held across the look-up, the load and the store of this folder
    bool removed = false;
    std::shared_ptr<CMetaDictionary2024> dictionary;
    std::string path;
    std::string ident;
    FolderStamp stamp;
};

std::atomic<CMetaMgr2024*> CMetaMgr2024::s_instance{nullptr};
std::mutex CMetaMgr2024::s_mutex;

CMetaMgr2024::CMetaMgr2024() = default;
CMetaMgr2024::~CMetaMgr2024() = default;

CMetaMgr2024* CMetaMgr2024::GetInstance()
{
    CMetaMgr2024* instance = s_instance.load(std::memory_order_acquire);
    if (instance != nullptr) return instance;
    std::lock_guard<std::mutex> lock(s_mutex);
    instance = s_instance.load(std::memory_order_acquire);
    if (instance == nullptr) {
        instance = new CMetaMgr2024();
        s_instance.store(instance, std::memory_order_release);
    }
    return instance;
}

CMetaMgr2024& CMetaMgr2024::Instance() { return *GetInstance(); }

void CMetaMgr2024::Destory()
{
    CMetaMgr2024* previous = s_instance.exchange(nullptr, std::memory_order_acq_rel);
    delete previous;
}

std::shared_ptr<CMetaDictionary2024> CMetaMgr2024::LoadClientMeta(const std::string& clientMetaPath,
                                                                  const std::string& clientConfigIdent)
{
    return LoadMeta(clientMetaPath, true, clientConfigIdent);
}

std::shared_ptr<CMetaDictionary2024> CMetaMgr2024::LoadOriginalMeta(const std::string& versionUpgradeCfgPath)
{
    return LoadMeta(versionUpgradeCfgPath + "/Meta", false, std::string());
}


std::shared_ptr<CMetaDictionary2024> CMetaMgr2024::LoadMeta(const std::string& path, bool checkFresh,
                                                             const std::string& ident)
{
    const std::string key = meta2024::LowerKey(path);
    while (true) {
        std::shared_ptr<Entry> entry;
        {
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            std::shared_ptr<Entry>& slot = m_cache[key];
            if (!slot) slot = std::make_shared<Entry>();
            entry = slot;
        }
        std::lock_guard<std::mutex> entryLock(entry->mutex);
        // A load that failed while this task waited dropped the entry: start over.
        if (entry->removed) continue;
        if (entry->dictionary) {
            if (!checkFresh) return entry->dictionary;
            const bool sameIdent = ident.empty() || ident == entry->ident;
            if (sameIdent && TakeStamp(entry->path) == entry->stamp) return entry->dictionary;
        }
        // First load, or the folder changed: read it into a new dictionary. The
        // stamp is taken first, so a change made during the read shows next time.
        const FolderStamp stamp = TakeStamp(path);
        auto dictionary = std::make_shared<CMetaDictionary2024>();
        try {
            dictionary->Load(path);
        } catch (...) {
            // Nothing of a failed load stays; an older dictionary of the folder is
            // dropped too, since the folder no longer holds what it was read from.
            entry->dictionary.reset();
            entry->removed = true;
            std::lock_guard<std::mutex> lock(m_cacheMutex);
            const auto it = m_cache.find(key);
            if (it != m_cache.end() && it->second == entry) m_cache.erase(it);
            throw;
        }
        entry->dictionary = dictionary;
        entry->path = path;
        entry->stamp = stamp;
        if (!ident.empty()) entry->ident = ident;
        return dictionary;
    }
}
