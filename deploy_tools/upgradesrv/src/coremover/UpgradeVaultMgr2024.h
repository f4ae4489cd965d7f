#pragma once
// Restores the vault files that the 2024 installation stored compressed (flag
// 1: LZMA form, 2: one LZ4 frame, in the compressflag column of the file
// classes' middle tables) and stores them again plain, after the vault step
// has migrated the file classes of "vault/class".
//
//   CUpgradeVaultMgr2024(handlerContext, migrationState).UpgradeCompressFiles();
//
// The 2024 class "file" comes first, then its sub-classes, each only when
// "vault/class/<name>.json" maps it. Each file is one unit: fetched into
// <version folder>/temp and restored there (outside any transaction), then in
// one transaction of the handler context stored plain in its vault and its
// rows pointed at the new stored file with flag 0 (current row, and the
// history rows that named the same stored file); once that commits, the
// compressed stored file is deleted and the temporary files removed. A unit
// that does not commit leaves the rows on the compressed file, which stays, so
// the next run takes it up again.
//
// A file that cannot be restored (a damaged or truncated stored file, or a
// name that names no file of its own) is logged with its class, object id and
// name and left as it was; the other files go on, and UpgradeCompressFiles
// then throws 0xA4C00120. Failures of the platform (fetch, store, SQL) end the
// pass at once as the platform raises them.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "SupportUpgradeHandler.h"

class CEntity;

namespace CoreMoverCode {
// Compressed vault files that could not be restored.
constexpr int32_t VaultFileNotRestored = static_cast<int32_t>(0xA4C00120);
}  // namespace CoreMoverCode

class CUpgradeVaultMgr2024 : public CSupportUpgradeHandler {
public:
    CUpgradeVaultMgr2024(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeVaultMgr2024(const CUpgradeVaultMgr2024& other);
    ~CUpgradeVaultMgr2024() override;

    void UpgradeCompressFiles();

    // The name of a temporary file made from a file's own name: its last
    // component (after the last "/" or "\"); "" for "", "." and "..".
    static std::string LocalFileName(const std::string& name);

private:
    using FileList = std::vector<std::shared_ptr<CEntity>>;
    // Both return how many files could not be restored.
    int UpgradeCompressFilesByFileClass(const std::string& fileClass);
    void QueryCompressedJsonFiles(const std::string& sql, FileList& files);
    bool UpgradeCompressFileByJsonObj(const std::shared_ptr<CEntity>& file, std::string table, std::string hTable,
                                      const std::string& middleTable, const std::string& hMiddleTable,
                                      bool withHistory);
    bool UpgradeCompressHFileByJsonObj(const std::shared_ptr<CEntity>& file, std::string hTable,
                                       const std::string& hMiddleTable);
    // Restores `source` into `target` by the compression flag; true only when
    // the restore succeeded (never for a flag other than 1 and 2).
    static bool DecompressFile(const std::string& source, const std::string& target, int32_t flag);
    // The unit of one file; `rewrite` gets the record before the store (the
    // old location) and runs inside the transaction. False when the file could
    // not be restored.
    bool RestoreFile(const std::shared_ptr<CEntity>& file, const char* function,
                     const std::function<void(const CEntity& old)>& rewrite);
};
