#pragma once
// The three uploads (client configuration, server configuration, workflow
// templates) and their checks. An upload keeps the archive in
// install/upgrade/upload_file and unpacks it into its kind's folder below
// install/upgrade/supported_version/<version>/client, which it empties first.
#include "pkg/errors/Error.h"

#include <string>

namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;

// Removes everything inside the folder and keeps the folder; a missing folder is no error.
Error clearDir(const std::string& folder);
// Removes the file when it exists.
Error deleteFile(const std::string& path);
// Writes the bytes to a new or truncated file.
Error saveFile(const std::string& bytes, const std::string& path);

void uploadClientConfig(web::Context& c);
void uploadServerConfig(web::Context& c);
void uploadWorkflowTemplate(web::Context& c);
void checkClientConfig(web::Context& c);
void checkServerConfig(web::Context& c);
void checkWorkflowTemplate(web::Context& c);

}  // namespace upgrade_api
