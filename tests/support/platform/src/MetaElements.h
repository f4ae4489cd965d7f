#pragma once
// What InstallMetaElements and CreatePlatformModel share: the folder's
// documents, each read and parsed once.
#include "testsupport/Platform.h"

#include <nlohmann/json.hpp>

#include <filesystem>
#include <vector>

namespace testsupport {

// InstallMetaElements, giving back the folder's documents in file-name order.
std::vector<nlohmann::json> InstallMetaElementDocuments(OdbcSession& session, const std::filesystem::path& folder);

}  // namespace testsupport
