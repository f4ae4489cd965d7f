/*
 * Handles the three archive uploads and the checks of what they unpacked. Upload reads the
 * multipart form through two callbacks: onPart takes the first "file_data" part and opens an
 * IncomingFile under the workspace's upload_file folder, and onData streams its pieces into that
 * file. Only after the whole form is read is the file committed, then unpacked by archive::UnZip
 * into an UnpackingFolder that takes the place of the kind's folder under the version folder. Each
 * failure writes one error reply and returns, and the destructors remove any temporary file or
 * folder left behind.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Upload.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/upgrade/archive/Archive.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <cstdlib>
#include <filesystem>
#include <string_view>
#include <sys/stat.h>
#include <unistd.h>

namespace upgrade_api {

namespace fs = std::filesystem;
using errorhandler::Result;
using errorhandler::Sprintf;
using setupkit::AdminLogger;

namespace {

// "Does not exist" is a look-up that reports a missing entry; any other
// failure of the look-up counts as present.
bool Missing(const std::string& path)
{
    struct stat st{};
    // errno is read only when stat failed, so a present path never depends on a stale errno;
    // EACCES or ENOTDIR, for example, count as present.
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The two paths joined and cleaned (a second path that begins with "/" is still below the first).
std::string Join(const std::string& a, const std::string& b) { return fs::path(a + "/" + b).lexically_normal().string(); }

// <version folder>/client/<folder>.
Result<std::string> getUnZipPath(const std::string& folder)
{
    // The version is read from etcd on each call, so the path follows the last saved version.
    // Example: version v2 gives
    // <workspace>/install/upgrade/supported_version/v2/client/client_config.
    auto version = readVersion();
    if (version.err) {
        AdminLogger().ErrErr("readVersion", version.err);
        return version.err;
    }
    auto dir = VersionFolder(version.value);
    if (dir.err) return dir.err;
    return dir.value + "/client/" + folder;
}

// The uploaded file on its way in: written to a temporary file beside its
// destination and moved there only when the whole body has arrived, so that a
// cut or refused upload leaves the previous one as it was.
class IncomingFile {
public:
    IncomingFile() = default;
    IncomingFile(const IncomingFile&) = delete;
    IncomingFile& operator=(const IncomingFile&) = delete;
    // Runs on every way out of Upload: it closes the descriptor unless Commit already did, and
    // unlinks the temporary file unless Commit renamed it and cleared m_temp.
    ~IncomingFile()
    {
        if (m_fd >= 0) ::close(m_fd);
        if (!m_temp.empty()) ::unlink(m_temp.c_str());
    }

    // The temporary file is made in the destination's own folder, so the later rename stays on one
    // filesystem and replaces the destination in one step. That folder is not created here, so
    // Open fails if upload_file is missing.
    Error Open(const std::string& destination)
    {
        m_destination = destination;
        // Example: destination <ws>/install/upgrade/upload_file/cfg.zip gives
        // <ws>/install/upgrade/upload_file/.upload-XXXXXX, with the X replaced by mkstemp.
        std::string temp = fs::path(destination).parent_path().string() + "/.upload-XXXXXX";
        m_fd = ::mkstemp(temp.data());
        if (m_fd < 0) {
            Error e = errorhandler::SysError("open", temp, errno);
            AdminLogger().ErrErrf("create file \"%s\" failed", e, destination);
            return e;
        }
        m_temp = temp;
        m_buffer.reserve(kBufferSize);
        return {};
    }

    // False once a write failed (the error is kept).
    bool Write(std::string_view piece)
    {
        m_buffer.append(piece);
        // Pieces gather in memory and go to disk once at least kBufferSize bytes are waiting, so
        // the buffer exceeds it by at most one piece. Example: three 100 KiB pieces reach 300 KiB,
        // which is at least 256 KiB, and are written together on the third call.
        if (m_buffer.size() >= kBufferSize) Flush();
        return !m_err;
    }

    // Each step runs only if none before it failed. m_fd is set to -1 before close's result is
    // checked, so the destructor never closes twice. On any failure m_temp stays set and the
    // destructor unlinks the file; clearing it on success hands the file to its destination.
    Error Commit()
    {
        Flush();
        if (!m_err) {
            int rc = ::close(m_fd);
            m_fd = -1;
            if (rc != 0) Fail(errorhandler::SysError("close", m_temp, errno));
        }
        if (!m_err && ::rename(m_temp.c_str(), m_destination.c_str()) != 0) {
            Fail(errorhandler::SysError("rename", m_destination, errno));
        }
        if (m_err) return m_err;
        m_temp.clear();
        return {};
    }

    Error Err() const { return m_err; }

private:
    static constexpr size_t kBufferSize = 256 * 1024;
    // Flush and Commit act only while no error is kept, so this runs at most once per file.
    void Fail(Error e)
    {
        AdminLogger().ErrErr("copy failed", e);
        m_err = std::move(e);
    }
    void Flush()
    {
        if (!m_err && !m_buffer.empty()) {
            if (Error e = setupkit::filesystem::WriteAll(m_fd, m_buffer, m_temp)) Fail(e);
        }
        // The buffer is cleared even after a failure, so later pieces are dropped and memory stays
        // bounded.
        m_buffer.clear();
    }

    // -1 means no open descriptor, and an empty m_temp means there is nothing to unlink.
    int m_fd = -1;
    std::string m_temp, m_destination, m_buffer;
    Error m_err;
};

// A new folder beside the destination folder that an archive unpacks into;
// PutInPlace swaps it with the destination in one step (the destination's
// former content goes). Until then, and when it fails, the destination is
// untouched and the new folder is removed with this object.
class UnpackingFolder {
public:
    // The parent is created first, then mkdtemp makes a hidden folder there. Example: destination
    // .../client/client_config gives .../client/.client_config.unpack-XXXXXX. Because it shares
    // the parent, PutInPlace renames within one filesystem.
    static Result<std::unique_ptr<UnpackingFolder>> Create(const std::string& destination)
    {
        const fs::path parent = fs::path(destination).parent_path();
        std::error_code ec;
        fs::create_directories(parent, ec);
        if (ec) return Error::New("mkdir " + parent.string() + ": " + ec.message());
        std::string temp = (parent / ("." + fs::path(destination).filename().string() + ".unpack-XXXXXX")).string();
        if (::mkdtemp(temp.data()) == nullptr) return errorhandler::SysError("mkdir", temp, errno);
        return std::unique_ptr<UnpackingFolder>(new UnpackingFolder(destination, temp));
    }
    UnpackingFolder(const UnpackingFolder&) = delete;
    UnpackingFolder& operator=(const UnpackingFolder&) = delete;
    // Errors are ignored. After the exchange, m_temp names the former destination content, so this
    // removal discards it; after a plain rename m_temp is empty and nothing is removed.
    ~UnpackingFolder()
    {
        std::error_code ec;
        if (!m_temp.empty()) fs::remove_all(m_temp, ec);
    }

    const std::string& Path() const { return m_temp; }

    Error PutInPlace()
    {
        // RENAME_EXCHANGE needs both paths to exist, so a missing destination gets a plain rename.
        // A stat failure other than ENOENT takes the exchange path.
        if (Missing(m_destination)) {
            if (::rename(m_temp.c_str(), m_destination.c_str()) != 0)
                return errorhandler::SysError("rename", m_destination, errno);
            m_temp.clear();
            return {};
        }
        // The two swap atomically; the former content is then the temporary one.
        if (::renameat2(AT_FDCWD, m_temp.c_str(), AT_FDCWD, m_destination.c_str(), RENAME_EXCHANGE) != 0)
            return errorhandler::SysError("rename", m_destination, errno);
        // m_temp stays set, so the destructor deletes the former content now lying at that path.
        return {};
    }

private:
    UnpackingFolder(std::string destination, std::string temp)
        : m_destination(std::move(destination)), m_temp(std::move(temp))
    {
    }
    std::string m_destination, m_temp;
};

// A reply that ends the upload.
struct Refusal {
    // A set err marks the upload as refused. status is the reply's HTTP status: 400 for an
    // unusable name, 500 for failures on this side.
    int status = 0;
    Error err;
};

void Upload(web::Context& c, const std::string& folder)
{
    auto& log = AdminLogger();
    IncomingFile file;
    std::string saved;
    bool found = false;
    Refusal refusal;
    // Keeps the refusal and yields false, which onPart and onData return when they give up.
    auto refuse = [&](int status, Error e) {
        refusal = {status, std::move(e)};
        return false;
    };
    auto onPart = [&](const web::FormPart& part) {
        // Only the first part named file_data is taken; any other part, a second file_data part,
        // or any part after a refusal gets false.
        if (part.name != "file_data" || found || refusal.err) return false;
        found = true;
        // Only the last component of the name the client gives.
        std::string name = part.filename;
        // Example: C:\dir\cfg.zip gives cfg.zip. A trailing separator, as in dir/, leaves an empty
        // name for IsPlainName to judge.
        if (size_t cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
        if (!setupkit::filesystem::IsPlainName(name)) {
            Error e = Error::New("the uploaded file has no usable name");
            log.ErrErr("c.FormFile", e);
            return refuse(400, e);
        }
        auto root = setupkit::filesystem::GetWorkSpacePath();
        if (root.err) {
            log.ErrErr("filesystem.GetWorkSpacePath", root.err);
            return refuse(500, root.err);
        }
        saved = root.value + "/install/upgrade/upload_file/" + name;
        if (Error e = file.Open(saved)) {
            log.ErrErr("saveFile", e);
            return refuse(500, e);
        }
        return true;
    };
    auto onData = [&](std::string_view piece) {
        if (file.Write(piece)) return true;
        log.ErrErr("saveFile", file.Err());
        return refuse(500, file.Err());
    };
    Error formErr = c.ReadForm(onPart, onData);
    // A form error outranks a refusal and is always answered with 400. A form read cleanly but
    // without any file_data part becomes the error http: no such file.
    if (!formErr && !refusal.err && !found) formErr = Error::New("http: no such file");
    if (formErr) {
        log.ErrErr("c.FormFile", formErr);
        c.ErrorObject(400, formErr.Text());
        return;
    }
    if (refusal.err) {
        c.ErrorObject(refusal.status, refusal.err.Text());
        return;
    }
    // The archive is committed before the version folder is looked up, so any later failure leaves
    // the new archive in upload_file while the unpacked folder stays the previous one.
    if (Error e = file.Commit()) {
        log.ErrErr("saveFile", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    auto target = getUnZipPath(folder);
    if (target.err) {
        log.ErrErr("getUnZipPath", target.err);
        c.ErrorObject(500, target.err.Text());
        return;
    }
    // Unpacked beside the folder and put in its place only once the whole
    // archive unpacked: a refused archive leaves the earlier upload as it was.
    auto unpacked = UnpackingFolder::Create(target.value);
    if (unpacked.err) {
        log.ErrErrf("create the unpacking folder of %s", unpacked.err, target.value);
        c.ErrorObject(500, unpacked.err.Text());
        return;
    }
    // Returning destroys the UnpackingFolder and with it the half-unpacked folder; the kind's
    // folder is not touched. A failing PutInPlace is cleaned up the same way.
    if (Error e = archive::UnZip(saved, unpacked.value->Path())) {
        log.ErrErrf("archive.UnZip zipfile=%s unzippath=%s", e, saved, target.value);
        c.ErrorObject(500, e.Text());
        return;
    }
    if (Error e = unpacked.value->PutInPlace()) {
        log.ErrErrf("put the unpacked folder in place of %s", e, target.value);
        c.ErrorObject(500, e.Text());
        return;
    }
    c.Success();
}

// The unpacked folder of a kind, or the reply already written.
bool Folder(web::Context& c, const std::string& kind, std::string& out)
{
    // On failure the 500 reply is already written, so callers only return.
    auto path = getUnZipPath(kind);
    if (path.err) {
        AdminLogger().ErrErr("getUnZipPath", path.err);
        c.ErrorObject(500, path.err.Text());
        return false;
    }
    out = path.value;
    return true;
}

void Finding(web::Context& c, const char* logFormat, const std::string& path, const char* text)
{
    AdminLogger().Error(Sprintf(logFormat, path));
    // A negative finding is answered with status 200, with the text as the error object; the path
    // goes only to the log.
    c.ErrorObject(200, text);
}

}  // namespace

void uploadClientConfig(web::Context& c) { Upload(c, "client_config"); }
void uploadServerConfig(web::Context& c) { Upload(c, "server_config"); }
void uploadWorkflowTemplate(web::Context& c) { Upload(c, "workflow_template"); }

void checkClientConfig(web::Context& c)
{
    auto& log = AdminLogger();
    std::string folder;
    if (!Folder(c, "client_config", folder)) return;
    if (Missing(folder)) return Finding(c, "client config path not exists.path=%s", folder, "client config not uploaded.");

    // The version is read again to reach global.json in the version folder itself, two levels
    // above the uploaded folder.
    auto version = readVersion();
    if (version.err) {
        log.ErrErr("readVersion", version.err);
        c.ErrorObject(500, version.err.Text());
        return;
    }
    auto dir = VersionFolder(version.value);
    if (dir.err) {
        c.ErrorObject(500, dir.err.Text());
        return;
    }
    Result<std::string> text = setupkit::filesystem::ReadFileByPath(dir.value + "/global.json");
    if (text.err) {
        log.ErrErr("os.ReadFile", text.err);
        c.ErrorObject(500, text.err.Text());
        return;
    }
    auto global = web::BindJSON(text.value);
    bool multilang = false;
    std::string langPath, metaPath;
    Error err = global.err;
    // The members are bound in order and the first failure skips the rest;
    // support_multilang_config decides whether a language file is read at all.
    if (!err) err = web::BindBool(global.value, "support_multilang_config", multilang);
    if (!err) err = web::BindString(global.value, "client_lang_path", langPath);
    if (!err) err = web::BindString(global.value, "meta_path", metaPath);
    if (err) {
        log.ErrErr("json.Unmarshal", err);
        c.ErrorObject(500, err.Text());
        return;
    }

    const char* incorrect = "The uploaded client config is incorrect.";
    std::string language;
    if (multilang) {
        // client_lang_path is taken relative to the uploaded folder. Example: lang/lang.json gives
        // <folder>/lang/lang.json.
        std::string langFile = Join(folder, langPath);
        if (Missing(langFile)) return Finding(c, "client lang path not exists.path=%s", langFile, incorrect);
        Result<std::string> langText = setupkit::filesystem::ReadFileByPath(langFile);
        if (langText.err) {
            log.ErrErrf("os.ReadFile failed. path=%s", langText.err, langFile);
            // A language file that cannot be read or parsed gets 500 with the generic incorrect
            // text; the detail goes only to the log.
            c.ErrorObject(500, incorrect);
            return;
        }
        auto lang = web::BindJSON(langText.value);
        Error langErr = lang.err;
        if (!langErr) langErr = web::BindString(lang.value, "Lang", language);
        if (langErr) {
            log.ErrErrf("json.Unmarshal failed.path=%s", langErr, langFile);
            c.ErrorObject(500, incorrect);
            return;
        }
        // The language names a folder of the uploaded configuration.
        if (!language.empty() && !setupkit::filesystem::IsPlainName(language)) {
            return Finding(c, "client lang is not a folder name.path=%s", langFile, incorrect);
        }
    }
    std::string meta = metaPath;
    // Each $lang$ (six characters) becomes the language, and the search resumes after the inserted
    // text. Example: meta/$lang$/ui with en gives meta/en/ui. Without multilanguage the language
    // is empty, giving meta//ui, which Join turns into <folder>/meta/ui.
    for (size_t at = meta.find("$lang$"); at != std::string::npos; at = meta.find("$lang$", at + language.size())) {
        meta.replace(at, 6, language);
    }
    std::string metaFolder = Join(folder, meta);
    // Only the meta folder's existence is checked, not its content.
    if (Missing(metaFolder)) return Finding(c, "client meta path not exists.path=%s", metaFolder, incorrect);
    c.Success();
}

void checkServerConfig(web::Context& c)
{
    std::string folder;
    if (!Folder(c, "server_config", folder)) return;
    if (Missing(folder)) return Finding(c, "server config path not exists.path=%s", folder, "server config not uploaded.");
    c.Success();
}

void checkWorkflowTemplate(web::Context& c)
{
    std::string folder;
    if (!Folder(c, "workflow_template", folder)) return;
    if (Missing(folder)) {
        return Finding(c, "workflow template config path not exists.path=%s", folder, "workflow template not uploaded.");
    }
    // A workflow template upload must hold workflow/WfTemplate below its root.
    std::string templates = folder + "/workflow/WfTemplate";
    if (Missing(templates)) {
        return Finding(c, "workflow template path not exists.path=%s", templates,
                       "The uploaded workflow template is incorrect.");
    }
    c.Success();
}

}  // namespace upgrade_api
