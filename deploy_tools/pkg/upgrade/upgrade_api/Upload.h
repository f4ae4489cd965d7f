#pragma once
// The three uploads (client configuration, server configuration, workflow
// templates) and their checks. An upload keeps the archive in
// install/upgrade/upload_file and unpacks it into its kind's folder below
// install/upgrade/supported_version/<version>/client, which it empties first.
// The archive is streamed from the request to a temporary file beside its place
// there and moved into place only when the request arrived whole, so memory stays
// flat whatever its size, and a cut or refused upload leaves the previous
// archive and its unpacked folder as they were.
#include "pkg/errors/Error.h"

#include <string>

namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;

// Removes everything inside the folder and keeps the folder; a missing folder is no error.
Error clearDir(const std::string& folder);

void uploadClientConfig(web::Context& c);
void uploadServerConfig(web::Context& c);
void uploadWorkflowTemplate(web::Context& c);
void checkClientConfig(web::Context& c);
void checkServerConfig(web::Context& c);
void checkWorkflowTemplate(web::Context& c);

}  // namespace upgrade_api
