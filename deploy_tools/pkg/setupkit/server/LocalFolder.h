#pragma once
// The server engine's folder settings in bin/platform.json of the workspace.
#include "pkg/errors/Error.h"

#include <string>

namespace setupkit::server {

struct LocalFolders {
    std::string configPath;
    std::string logPath;
    std::string tempPath;
};

// "ConfigPath", "LogPath" and "TempPath" as they stand (missing ones empty). A
// missing or unopenable file, or no workspace root, gives three empty paths and
// no error; a file that cannot be read or decoded is an error.
errorhandler::Result<LocalFolders> GetLocalFolderPathCfg();

}  // namespace setupkit::server
