#pragma once
// Vault files and template-file records of the platform layer.
//
// A file record is an entity whose members name its stored file: "vault" (the
// vault-service instance), "virtual_disk", "path", "file_name" (the stored name)
// and "encryption_algorithm" ("" for a plain file). The vault service of an
// instance is found through service discovery ("vault" and the instance name,
// with the handler context's labels) and is called with the handler context's
// authorisation. Stored files travel as
//   PUT | GET | DELETE  /api/vault_<instance>/files/<virtual disk>/<path>/<file name>
// each name one percent-encoded path segment.
//
//   CCslVaultHelper vault(context);
//   vault.SetFileVault(*record);                       // the context's vault, else the first instance
//   vault.UploadFileToVault("/tmp/plain.dwg", *record); // the record now names the new stored file
//   vault.DownloadFileFromVault(*record, "/tmp/copy.dwg");
//
// Failures throw CKELException with the status code of the failed call
// (KELCode::NotFound for a stored file, disk or instance the service does not
// know), after an error record that names the call; DeleteVaultFiles reports
// them as false instead.
#include "kel/exception.h"

#include <memory>
#include <string>
#include <vector>

class CHandlerContext;
class CEntity;

namespace KELCode {
// A file record that does not name what the vault call needs, or a vault that
// offers no place for a file.
constexpr int32_t VaultError = static_cast<int32_t>(0xA4C00222);
}  // namespace KELCode

class CCslVaultHelper {
public:
    explicit CCslVaultHelper(CHandlerContext& context);

    // Sets the record's "vault": the handler context's vault when it has one, else
    // the first instance the configuration service lists; none at all throws
    // KELCode::VaultError.
    void SetFileVault(CEntity& record);

    // Stores the local file as a new stored file of the record's vault and leaves
    // its place in the record: "virtual_disk" and "path" stay when the instance
    // offers them (else its first virtual disk and that disk's first path),
    // "file_name" is a new unique name (the local file's extension kept) and
    // "encryption_algorithm" is "". The stored file the record named before is
    // left as it is. A record without "vault", a missing local file or a vault
    // without a virtual disk throws KELCode::VaultError.
    void UploadFileToVault(const std::string& localPath, CEntity& record);

    // Writes the stored file the record names to `localPath`; on failure
    // `localPath` is left as it was.
    void DownloadFileFromVault(const CEntity& record, const std::string& localPath);

    // Deletes the stored files the records name from the vault `vault` (each
    // record's own "vault" is not read). True when every one was deleted; a file
    // the vault does not hold counts as a failure; the others are still deleted.
    bool DeleteVaultFiles(const std::string& vault, const std::vector<std::shared_ptr<CEntity>>& records);

private:
    std::string VaultAddress(const std::string& vault, const char* function) const;

    CHandlerContext& m_context;
};

// The file-upload transaction of a handler context: while a helper holds one
// open, template-file records the file factory makes take their identity from
// its record. One transaction is open per handler context at a time; it closes
// when the helper that opened it is destroyed.
class CCslFileUploadTransactionHelper {
public:
    explicit CCslFileUploadTransactionHelper(CHandlerContext& context);
    ~CCslFileUploadTransactionHelper();
    CCslFileUploadTransactionHelper(const CCslFileUploadTransactionHelper&) = delete;
    CCslFileUploadTransactionHelper& operator=(const CCslFileUploadTransactionHelper&) = delete;

    // Opens the transaction `name` for the record (its "internal_name" and
    // "object_id" must be set). Fails, leaving nothing open by this helper, for a
    // record without identity or when a transaction is already open on the context.
    CKELStatus InitializeFileUploadTransactionContext(const std::string& name, const std::shared_ptr<CEntity>& record);

private:
    CHandlerContext& m_context;
    bool m_open = false;
};

class CCslFileFactory {
public:
    explicit CCslFileFactory(CHandlerContext& context);

    // A new record of the class "template_file". With `fromUploadTransaction` it
    // takes its "internal_name" and "object_id" from the record of the context's
    // open file-upload transaction, and there is none (null) when no transaction
    // is open; without, it has the class's name only.
    std::shared_ptr<CEntity> RawCreateTemplateFile(bool fromUploadTransaction);

private:
    CHandlerContext& m_context;
};
