/*
 * Reads and records the upgrade's target version and serves it to the web handlers, together with
 * the list of version folders and the version's configuration paths. The version lives in etcd
 * under one key, through readVersion and saveVersion. Every path into a version goes through
 * VersionFolder, which first lets CheckVersionName reject anything but a single folder name or
 * empty. Replies are built as ordered JSON, so keys appear in the order they are set, and are
 * dumped with invalid UTF-8 replaced instead of raising.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

namespace upgrade_api {

namespace fs = std::filesystem;
using nlohmann::json;
using nlohmann::ordered_json;
using setupkit::AdminLogger;

Result<std::string> readVersion()
{
    const std::string& key = setupkit::etcd::kUpgradeVersionKey;
    auto v = setupkit::etcd::GetStringFromEtcd(key);
    // An etcd failure is logged with the key and passed on; otherwise the Result is returned as
    // is.
    if (!v.Ok()) {
        AdminLogger().ErrErrf("etcd.GetStringFromEtcd %s", v.err, key);
        return v.err;
    }
    return v;
}

Error saveVersion(const std::string& version)
{
    const std::string& key = setupkit::etcd::kUpgradeVersionKey;
    if (Error e = setupkit::etcd::PutToEtcd(key, version)) {
        AdminLogger().ErrErrf("etcd.PutToEtcd %s %s", e, key, version);
        return e;
    }
    return {};
}

Error CheckVersionName(const std::string& version)
{
    // Empty stands for no version recorded yet.
    if (!version.empty() && !setupkit::filesystem::IsPlainName(version)) {
        return Error::New("the version must be the name of a folder in supported_version");
    }
    return {};
}

Result<std::string> VersionFolder(const std::string& version)
{
    // Callers need no check of their own. An empty version passes, and since appending an empty
    // path adds a separator, it yields the supported_version folder itself with a trailing slash.
    if (Error e = CheckVersionName(version)) return e;
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (!root.Ok()) {
        AdminLogger().ErrErr("filesystem.GetWorkSpacePath", root.err);
        return root.err;
    }
    return (fs::path(root.value) / "install" / "upgrade" / "supported_version" / version).string();
}

Result<std::vector<std::string>> getVersions()
{
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (!root.Ok()) {
        AdminLogger().ErrErr("filesystem.GetWorkSpacePath", root.err);
        return root.err;
    }
    fs::path dir = fs::path(root.value) / "install" / "upgrade" / "supported_version";
    std::vector<std::string> names;
    std::error_code ec;
    fs::directory_iterator it(dir, ec);
    // Iteration stops at the first error. symlink_status means a symlink to a folder is not
    // listed, and an entry whose status cannot be read is skipped, as its type is then not
    // directory.
    for (fs::directory_iterator end; !ec && it != end; it.increment(ec)) {
        std::error_code ec2;
        if (it->symlink_status(ec2).type() == fs::file_type::directory) names.push_back(it->path().filename().string());
    }
    // A missing or unreadable supported_version folder is an error, not an empty list.
    if (ec) {
        Error e = Error::New("open " + dir.string() + ": " + ec.message());
        AdminLogger().ErrErr("os.ReadDir", e);
        return e;
    }
    // The comparison is byte by byte, so 10 sorts before 9.
    std::sort(names.begin(), names.end());
    return names;
}

void GetVersion(web::Context& c)
{
    auto versions = getVersions();
    if (!versions.Ok()) {
        AdminLogger().ErrErr("getVersions", versions.err);
        c.ErrorObject(500, versions.err.Text());
        return;
    }
    auto current = readVersion();
    if (!current.Ok()) {
        AdminLogger().ErrErr("readVersion", current.err);
        c.ErrorObject(500, current.err.Text());
        return;
    }
    ordered_json reply = ordered_json::object();
    // An empty list is sent as null, not as an empty array.
    reply["supportted_versions"] = versions.value.empty() ? ordered_json() : ordered_json(versions.value);
    reply["current_version"] = current.value;
    c.JSONText(200, reply.dump(-1, ' ', false, json::error_handler_t::replace));
}

void PutVersion(web::Context& c)
{
    auto body = web::BindJSON(c.Body());
    std::string version;
    Error err = body.err;
    if (!err) err = web::BindString(body.value, "version", version);
    // Only the shape of the name is checked, so a version without a folder can still be recorded,
    // and an empty version is saved as empty. Any bind or name error gets 400; only a failed save
    // gets 500.
    if (!err) err = CheckVersionName(version);
    if (err) {
        AdminLogger().ErrErr("c.ShouldBindJSON", err);
        c.ErrorObject(400, err.Text());
        return;
    }
    if (Error e = saveVersion(version)) {
        AdminLogger().ErrErr("saveVersion", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    c.Success();
}

namespace {

// An empty optional becomes null through MapOrNull. current_version is replaced by the etcd
// version before it is sent.
struct ConfigPath {
    std::optional<std::map<std::string, std::string>> workflow_template_path;
    std::optional<std::map<std::string, std::string>> client_config_path;
    std::optional<std::map<std::string, std::string>> server_config_path;
    std::string current_version;
};

ordered_json MapOrNull(const std::optional<std::map<std::string, std::string>>& m)
{
    if (!m) return ordered_json();
    ordered_json o = ordered_json::object();
    for (const auto& [k, v] : *m) o[k] = v;  // std::map: ascending keys
    return o;
}

Result<ConfigPath> readConfigPath(const std::string& version)
{
    auto folder = VersionFolder(version);
    if (!folder.Ok()) return folder.err;
    std::string path = folder.value + "/config_path.json";
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Error e = errorhandler::SysError("open", path, errno);
        AdminLogger().ErrErr("os.ReadFile", e);
        return e;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    ConfigPath cp;
    Error e;
    // Parsed without exceptions, so text that is not JSON shows up as a discarded value.
    json j = json::parse(ss.str(), nullptr, false);
    // A file holding only null is accepted and leaves every member empty; anything that is neither
    // an object nor null is an error.
    if (j.is_discarded() || !(j.is_object() || j.is_null())) {
        e = Error::New("json: " + path + " does not hold a JSON object");
    } else if (j.is_object()) {
        if (!e) e = web::BindStringMap(j, "workflow_template_path", cp.workflow_template_path);
        if (!e) e = web::BindStringMap(j, "client_config_path", cp.client_config_path);
        if (!e) e = web::BindStringMap(j, "server_config_path", cp.server_config_path);
        if (!e) e = web::BindString(j, "current_version", cp.current_version);
    }
    if (e) {
        AdminLogger().ErrErr("json.Unmarshal", e);
        return e;
    }
    return cp;
}

}  // namespace

void GetConfig(web::Context& c)
{
    auto version = readVersion();
    if (!version.Ok()) {
        AdminLogger().ErrErr("readVersion", version.err);
        c.ErrorObject(500, version.err.Text());
        return;
    }
    auto cp = readConfigPath(version.value);
    if (!cp.Ok()) {
        AdminLogger().ErrErr("getConfigPath", cp.err);
        c.ErrorObject(500, cp.err.Text());
        return;
    }
    // The value read from the file is overwritten, so the reply always names the version recorded
    // in etcd.
    cp.value.current_version = version.value;
    ordered_json reply = ordered_json::object();
    reply["workflow_template_path"] = MapOrNull(cp.value.workflow_template_path);
    reply["client_config_path"] = MapOrNull(cp.value.client_config_path);
    reply["server_config_path"] = MapOrNull(cp.value.server_config_path);
    reply["current_version"] = cp.value.current_version;
    c.JSONText(200, reply.dump(-1, ' ', false, json::error_handler_t::replace));
}

}  // namespace upgrade_api
