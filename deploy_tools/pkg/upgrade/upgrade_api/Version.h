#pragma once
// The target version: recorded in etcd, chosen among the folders of
// install/upgrade/supported_version.
#include "pkg/errors/Error.h"

#include <string>
#include <vector>

namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;

// The recorded target version (empty when none is recorded).
Result<std::string> readVersion();
Error saveVersion(const std::string& version);
// The names of the version folders in ascending order.
Result<std::vector<std::string>> getVersions();
// A version name must be one folder name ("" allowed: nothing recorded).
Error CheckVersionName(const std::string& version);
// <workspace>/install/upgrade/supported_version/<version>.
Result<std::string> VersionFolder(const std::string& version);

void GetVersion(web::Context& c);
void PutVersion(web::Context& c);
void GetConfig(web::Context& c);

}  // namespace upgrade_api
