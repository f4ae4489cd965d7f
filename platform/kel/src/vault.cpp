/*
 * Stores, fetches and deletes files in a vault service over HTTP for a handler context, and tracks
 * one open file-upload transaction per context. A file record carries vault, virtual_disk, path
 * and file_name. SetFileVault fills in vault; UploadFileToVault picks a disk place and a random
 * UUID file name, PUTs the local file and writes that place back into the record.
 * DownloadFileFromVault and DeleteVaultFiles rebuild the same URL from those fields. Vault
 * addresses come from global service discovery using the context's affinity labels, and a
 * mutex-guarded process-wide map ties each context to the record that CCslFileFactory stamps onto
 * template files.
 */
#include "kel/vault.h"

#include "fail.h"
#include "kel/context.h"
#include "kel/entity.h"
#include "kel/http.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/string.h"

#include <map>
#include <mutex>

namespace {

using kelinner::Fail;

// Each value placed in a URL path goes through the HTTP helper's path-segment encoding.
std::string Enc(const std::string& text) { return CHttpRequest::EncodePathSegment(text); }

std::string InstanceRoot(const std::string& vault) { return "/api/vault_" + Enc(vault); }

// Builds /api/vault_<vault>/files/<disk>/<path>/<file_name>. Upload, download and delete all use
// this layout, so the three record fields must stay as the upload left them.
std::string StoredFilePath(const CEntity& record, const std::string& vault)
{
    return InstanceRoot(vault) + "/files/" + Enc(record.GetStringValue("virtual_disk")) + "/" +
           Enc(record.GetStringValue("path")) + "/" + Enc(record.GetStringValue("file_name"));
}

// The open file-upload transaction of each handler context.
struct UploadTransactions {
    // Keys are the contexts' addresses; an entry lives until the helper that opened it is
    // destroyed.
    std::mutex mutex;
    std::map<const CHandlerContext*, std::shared_ptr<CEntity>> open;
};

UploadTransactions& Transactions()
{
    // A function-local static created on first use, so every helper in the process shares one map.
    static UploadTransactions t;
    return t;
}

struct DiskPlace {
    std::string disk;
    std::string path;
};

}  // namespace

// ---------------------------------------------------------------------------
// CCslVaultHelper

CCslVaultHelper::CCslVaultHelper(CHandlerContext& context) : m_context(context) {}

// Reports through Fail on an empty vault name or a failed discovery; otherwise returns the address
// that discovery wrote.
std::string CCslVaultHelper::VaultAddress(const std::string& vault, const char* function) const
{
    if (vault.empty()) Fail(function, "the file record names no vault", KELCode::VaultError);
    std::string address;
    CKELStatus status = CGlobalContext::Instance().GetSDInterface()->Discover(
        "vault", m_context.GetAffinityLabel(), m_context.GetAntiAffinityLabel(), vault, address);
    if (status.Failed()) Fail(function, "KELCONTEXT->GetSDInterface()->Discover(vault, " + vault + ")", status.GetErrorCode());
    return address;
}

void CCslVaultHelper::SetFileVault(CEntity& record)
{
    static const char* kFn = "CCslVaultHelper::SetFileVault";
    // The context's own vault wins. Only when it names none is the config service asked for the
    // installed vaultd instances, and the first one listed is used.
    std::string vault = m_context.GetVault();
    if (vault.empty()) {
        std::string address;
        CKELStatus status = CGlobalContext::Instance().GetSDInterface()->Discover(
            "config", m_context.GetAffinityLabel(), m_context.GetAntiAffinityLabel(), address);
        if (status.Failed()) Fail(kFn, "KELCONTEXT->GetSDInterface()->Discover(config)", status.GetErrorCode());
        const std::string path = "/api/config/server_config/kind/vaultd/instances";
        std::string reply;
        status = CHttpRequest::Request(address, "GET", path, m_context.GetAuth(), "", reply);
        if (status.Failed()) Fail(kFn, "CHttpRequest::Request GET " + path + " " + status.GetErrorMessage(), status.GetErrorCode());
        CJsonObject holder;
        holder.CreateArrayFrom(reply, "instances");
        std::vector<std::string> instances = holder.GetStringArrayValue("instances");
        // An empty instance list is treated as an error rather than leaving the record without a
        // vault.
        if (instances.empty()) Fail(kFn, "no vault instance is installed", KELCode::VaultError);
        vault = instances.front();
    }
    record.SetStringValue("vault", vault);
}

void CCslVaultHelper::UploadFileToVault(const std::string& localPath, CEntity& record)
{
    static const char* kFn = "CCslVaultHelper::UploadFileToVault";
    const std::string vault = record.GetStringValue("vault");
    const std::string address = VaultAddress(vault, kFn);
    // A missing local file, or a negative size from the file helper, stops the upload before any
    // HTTP request is sent.
    if (!CFilePathHelper::FilePathExists(localPath) || CFileHelper::GetFileSize(localPath) < 0)
        Fail(kFn, "the file to store does not exist: " + localPath, KELCode::VaultError);

    // Where to store it: the record's own place when the instance offers it.
    const std::string disksPath = InstanceRoot(vault) + "/virtual_disk";
    std::string reply;
    CKELStatus status = CHttpRequest::Request(address, "GET", disksPath, m_context.GetAuth(), "", reply);
    if (status.Failed()) Fail(kFn, "CHttpRequest::Request GET " + disksPath + " " + status.GetErrorMessage(), status.GetErrorCode());
    CJsonObject holder;
    holder.CreateArrayFrom(reply, "virtual_disks");
    // first is the first disk that lists any path, paired with its first path. own is the record's
    // current disk and path, set only if some disk offers that exact pair.
    DiskPlace first, own;
    const std::string ownDisk = record.GetStringValue("virtual_disk");
    const std::string ownPath = record.GetStringValue("path");
    for (const auto& disk : GetJsonObjectList(holder, "virtual_disks")) {
        const std::string name = disk->GetStringValue("virtual_disk");
        const std::vector<std::string> paths = disk->GetStringArrayValue("paths");
        if (first.disk.empty() && !paths.empty()) first = {name, paths.front()};
        for (const std::string& p : paths)
            if (name == ownDisk && p == ownPath && own.disk.empty()) own = {name, p};
    }
    // own is preferred, so a record keeps its place when the vault still offers it. Example: a
    // record on disk d2 with path p, against a vault listing d1 [x] and d2 [p], gives d2/p; if d2
    // lacks p, d1/x is used.
    const DiskPlace place = own.disk.empty() ? first : own;
    if (place.disk.empty()) Fail(kFn, "the vault [" + vault + "] offers no virtual disk path", KELCode::VaultError);

    std::string extension, stem;
    // Only the extension is kept, so the stored name is the UUID followed by a dot and that
    // extension, or the bare UUID when there is none.
    CFilePathHelper::SplitFileName(localPath, stem, extension);
    const std::string fileName = CStringHelper::CreateUUIDString() + (extension.empty() ? "" : "." + extension);
    // A scratch entity supplies the three fields to StoredFilePath, so the record itself changes
    // only after the PUT succeeds.
    CEntity target;
    target.SetStringValue("virtual_disk", place.disk);
    target.SetStringValue("path", place.path);
    target.SetStringValue("file_name", fileName);
    const std::string path = StoredFilePath(target, vault);
    status = CHttpRequest::PutFile(address, path, m_context.GetAuth(), localPath, reply);
    if (status.Failed()) Fail(kFn, "CHttpRequest::PutFile " + path + " " + status.GetErrorMessage(), status.GetErrorCode());

    // A failed PUT stops before this point and leaves the record's old place intact.
    record.SetStringValue("virtual_disk", place.disk);
    record.SetStringValue("path", place.path);
    record.SetStringValue("file_name", fileName);
    record.SetStringValue("encryption_algorithm", "");
}

void CCslVaultHelper::DownloadFileFromVault(const CEntity& record, const std::string& localPath)
{
    static const char* kFn = "CCslVaultHelper::DownloadFileFromVault";
    const std::string vault = record.GetStringValue("vault");
    const std::string address = VaultAddress(vault, kFn);
    // The stored place is read from the record exactly as UploadFileToVault wrote it.
    const std::string path = StoredFilePath(record, vault);
    CKELStatus status = CHttpRequest::GetFile(address, path, m_context.GetAuth(), localPath);
    if (status.Failed()) Fail(kFn, "CHttpRequest::GetFile " + path + " " + status.GetErrorMessage(), status.GetErrorCode());
}

// Failures here are logged and reported through the return value rather than through Fail. A
// failed discovery returns false at once, while each failed DELETE clears the result but the loop
// goes on to the remaining records. Null records are skipped and do not count as failures. All
// records are taken to live in the one vault passed in.
bool CCslVaultHelper::DeleteVaultFiles(const std::string& vault, const std::vector<std::shared_ptr<CEntity>>& records)
{
    static const char* kFn = "CCslVaultHelper::DeleteVaultFiles";
    std::string address;
    CKELStatus status = CGlobalContext::Instance().GetSDInterface()->Discover(
        "vault", m_context.GetAffinityLabel(), m_context.GetAntiAffinityLabel(), vault, address);
    if (status.Failed()) {
        KEL_LOG_ERROR(kFn, "KELCONTEXT->GetSDInterface()->Discover(vault, " + vault + ")", status.GetErrorCode());
        return false;
    }
    bool all = true;
    for (const auto& record : records) {
        if (!record) continue;
        const std::string path = StoredFilePath(*record, vault);
        std::string reply;
        status = CHttpRequest::Request(address, "DELETE", path, m_context.GetAuth(), "", reply);
        if (status.Failed()) {
            KEL_LOG_ERROR(kFn, "CHttpRequest::Request DELETE " + path + " " + status.GetErrorMessage(), status.GetErrorCode());
            all = false;
        }
    }
    return all;
}

// ---------------------------------------------------------------------------
// CCslFileUploadTransactionHelper

CCslFileUploadTransactionHelper::CCslFileUploadTransactionHelper(CHandlerContext& context) : m_context(context) {}

// Only a helper that opened a transaction erases the entry, so a second helper on the same context
// that was refused leaves the first helper's entry in place.
CCslFileUploadTransactionHelper::~CCslFileUploadTransactionHelper()
{
    if (!m_open) return;
    UploadTransactions& t = Transactions();
    std::lock_guard<std::mutex> lock(t.mutex);
    t.open.erase(&m_context);
}

CKELStatus CCslFileUploadTransactionHelper::InitializeFileUploadTransactionContext(const std::string& name,
                                                                                  const std::shared_ptr<CEntity>& record)
{
    // The record must have a class name and a positive object id, because template files copy both
    // from it.
    if (!record || record->GetInternalName().empty() || record->GetObjectId() <= 0)
        return CKELStatus(false, KELCode::VaultError,
                          "the file-upload transaction [" + name + "] needs a record with a class and an object id");
    UploadTransactions& t = Transactions();
    std::lock_guard<std::mutex> lock(t.mutex);
    // Checked under the lock, so there is one open transaction per context across all helpers, and
    // no helper can open twice.
    if (m_open || t.open.count(&m_context) != 0)
        return CKELStatus(false, KELCode::VaultError,
                          "a file-upload transaction is already open on this context; cannot open [" + name + "]");
    t.open[&m_context] = record;
    m_open = true;
    return CKELStatus::OK();
}

// ---------------------------------------------------------------------------
// CCslFileFactory

CCslFileFactory::CCslFileFactory(CHandlerContext& context) : m_context(context) {}

// Without an upload transaction the result is a bare template_file entity. With one, it takes the
// transaction record's class and object id; nullptr is returned when the context has none open.
std::shared_ptr<CEntity> CCslFileFactory::RawCreateTemplateFile(bool fromUploadTransaction)
{
    auto file = std::make_shared<CEntity>();
    file->SetInternalName("template_file");
    if (!fromUploadTransaction) return file;
    UploadTransactions& t = Transactions();
    std::lock_guard<std::mutex> lock(t.mutex);
    auto it = t.open.find(&m_context);
    if (it == t.open.end()) return nullptr;
    file->SetInternalName(it->second->GetInternalName());
    file->SetObjectId(it->second->GetObjectId());
    return file;
}
