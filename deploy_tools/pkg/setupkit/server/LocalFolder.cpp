/*
 * Reads the server engine's folder settings from bin/platform.json under the workspace root. The
 * file is read whole and parsed without exceptions, and three string members are bound in order.
 * The reader is closed before the outcome is decided.
 */
#include "deploy_tools/pkg/setupkit/server/LocalFolder.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "pkg/web/Bind.h"

#include <nlohmann/json.hpp>

namespace setupkit::server {

using errorhandler::Error;

errorhandler::Result<LocalFolders> GetLocalFolderPathCfg()
{
    logging::Logger& log = AdminLogger();
    auto root = filesystem::GetWorkSpacePath();
    if (!root.Ok()) {
        log.ErrErr("filesystem.GetWorkSpacePath", root.err);
        log.ErrErr("getLocalFolderPathCfgFilePath", root.err);
        return LocalFolders{};
    }
    std::string path = root.value + "/bin/platform.json";
    auto reader = filesystem::NewFileReaderByPath(path);
    if (!reader.Ok()) {
        log.ErrErrf("filesystem.NewFileReaderByPath %s", reader.err, path);
        return LocalFolders{};
    }
    auto content = reader.value->ReadFile();
    if (!content.Ok()) {
        log.ErrErr("reader.ReadFile", content.err);
        return {LocalFolders{}, content.err};
    }
    nlohmann::json j = nlohmann::json::parse(content.value, nullptr, false);
    LocalFolders out;
    Error err;
    // A top-level JSON null counts as empty settings. Invalid text, arrays and scalars are all
    // errors naming the path.
    if (j.is_discarded() || !(j.is_object() || j.is_null())) {
        err = Error::New("json: " + path + " is not a JSON object");
    } else if (j.is_object()) {
        // The binds are chained: the first failure skips the rest, and the error return then
        // discards any members already bound.
        if (!err) err = web::BindString(j, "ConfigPath", out.configPath);
        if (!err) err = web::BindString(j, "LogPath", out.logPath);
        if (!err) err = web::BindString(j, "TempPath", out.tempPath);
    }
    reader.value->Close();
    if (err) {
        log.ErrErr("json.Unmarshal", err);
        return {LocalFolders{}, err};
    }
    return out;
}

}  // namespace setupkit::server
