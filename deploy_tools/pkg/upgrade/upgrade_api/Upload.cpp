#include "deploy_tools/pkg/upgrade/upgrade_api/Upload.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/upgrade/archive/Archive.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

#include <httplib.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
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
    return ::stat(path.c_str(), &st) != 0 && errno == ENOENT;
}

// The two paths joined and cleaned (a second path that begins with "/" is still below the first).
std::string Join(const std::string& a, const std::string& b) { return fs::path(a + "/" + b).lexically_normal().string(); }

// <version folder>/client/<folder>.
Result<std::string> getUnZipPath(const std::string& folder)
{
    auto version = readVersion();
    if (version.err) {
        AdminLogger().ErrErr("readVersion", version.err);
        return version.err;
    }
    auto dir = VersionFolder(version.value);
    if (dir.err) return dir.err;
    return dir.value + "/client/" + folder;
}

void Upload(web::Context& c, const std::string& folder)
{
    auto& log = AdminLogger();
    const httplib::Request& req = c.Request();
    if (!req.is_multipart_form_data() || !req.has_file("file_data")) {
        Error e = Error::New("http: no such file");
        log.ErrErr("c.FormFile", e);
        c.ErrorObject(400, e.Text());
        return;
    }
    httplib::MultipartFormData file = req.get_file_value("file_data");
    // Only the last component of the name the client gives.
    std::string name = file.filename;
    if (size_t cut = name.find_last_of("/\\"); cut != std::string::npos) name = name.substr(cut + 1);
    if (!setupkit::filesystem::IsPlainName(name)) {
        Error e = Error::New("the uploaded file has no usable name");
        log.ErrErr("c.FormFile", e);
        c.ErrorObject(400, e.Text());
        return;
    }
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) {
        log.ErrErr("filesystem.GetWorkSpacePath", root.err);
        c.ErrorObject(500, root.err.Text());
        return;
    }
    std::string saved = root.value + "/install/upgrade/upload_file/" + name;
    if (Error e = deleteFile(saved)) {
        log.ErrErr("deleteFile path:" + saved, e);
        c.ErrorObject(500, e.Text());
        return;
    }
    if (Error e = saveFile(file.content, saved)) {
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
    if (Error e = clearDir(target.value)) {
        log.ErrErrf("clearDir path=%s", e, target.value);
        c.ErrorObject(500, e.Text());
        return;
    }
    if (Error e = archive::UnZip(saved, target.value)) {
        log.ErrErrf("archive.UnZip zipfile=%s unzippath=%s", e, saved, target.value);
        c.ErrorObject(500, e.Text());
        return;
    }
    c.Success();
}

// The unpacked folder of a kind, or the reply already written.
bool Folder(web::Context& c, const std::string& kind, std::string& out)
{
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
    c.ErrorObject(200, text);
}

}  // namespace

Error clearDir(const std::string& folder)
{
    auto& log = AdminLogger();
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory) return {};
        Error e = Error::New("open " + folder + ": " + ec.message());
        log.ErrErr("os.ReadDir path:" + folder, e);
        return e;
    }
    std::vector<fs::path> entries;
    for (fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec) break;
        entries.push_back(it->path());
    }
    if (ec) {
        Error e = Error::New("read " + folder + ": " + ec.message());
        log.ErrErr("os.ReadDir path:" + folder, e);
        return e;
    }
    for (const fs::path& p : entries) {
        // A sub-folder goes with all its content; a link is removed, not followed.
        bool dir = fs::symlink_status(p, ec).type() == fs::file_type::directory;
        if (dir) {
            fs::remove_all(p, ec);
            if (ec) {
                Error e = Error::New("remove " + p.string() + ": " + ec.message());
                log.ErrErr("os.RemoveAll path:" + p.string(), e);
                return e;
            }
        } else if (::unlink(p.c_str()) != 0) {
            Error e = errorhandler::SysError("remove", p.string(), errno);
            log.ErrErr("os.Remove filePath:" + p.string(), e);
            return e;
        }
    }
    return {};
}

Error deleteFile(const std::string& path)
{
    struct stat st{};
    if (::lstat(path.c_str(), &st) != 0) {
        if (errno == ENOENT) return {};
        Error e = errorhandler::SysError("stat", path, errno);
        AdminLogger().ErrErr("os.Stat path:" + path, e);
        return e;
    }
    if (::unlink(path.c_str()) != 0) {
        Error e = errorhandler::SysError("remove", path, errno);
        AdminLogger().ErrErr("os.Remove path:" + path, e);
        return e;
    }
    return {};
}

Error saveFile(const std::string& bytes, const std::string& path)
{
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd < 0) {
        Error e = errorhandler::SysError("open", path, errno);
        AdminLogger().ErrErrf("create file \"%s\" failed", e, path);
        return e;
    }
    Error err = setupkit::filesystem::WriteAll(fd, bytes, path);
    if (::close(fd) != 0 && !err) err = errorhandler::SysError("close", path, errno);
    if (err) AdminLogger().ErrErr("copy failed", err);
    return err;
}

void uploadClientConfig(web::Context& c) { Upload(c, "client_config"); }
void uploadServerConfig(web::Context& c) { Upload(c, "server_config"); }
void uploadWorkflowTemplate(web::Context& c) { Upload(c, "workflow_template"); }

void checkClientConfig(web::Context& c)
{
    auto& log = AdminLogger();
    std::string folder;
    if (!Folder(c, "client_config", folder)) return;
    if (Missing(folder)) return Finding(c, "client config path not exists.path=%s", folder, "client config not uploaded.");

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
        std::string langFile = Join(folder, langPath);
        if (Missing(langFile)) return Finding(c, "client lang path not exists.path=%s", langFile, incorrect);
        Result<std::string> langText = setupkit::filesystem::ReadFileByPath(langFile);
        if (langText.err) {
            log.ErrErrf("os.ReadFile failed. path=%s", langText.err, langFile);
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
    for (size_t at = meta.find("$lang$"); at != std::string::npos; at = meta.find("$lang$", at + language.size())) {
        meta.replace(at, 6, language);
    }
    std::string metaFolder = Join(folder, meta);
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
    std::string templates = folder + "/workflow/WfTemplate";
    if (Missing(templates)) {
        return Finding(c, "workflow template path not exists.path=%s", templates,
                       "The uploaded workflow template is incorrect.");
    }
    c.Success();
}

}  // namespace upgrade_api
