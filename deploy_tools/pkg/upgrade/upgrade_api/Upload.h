#pragma once
// The three uploads (client configuration, server configuration, workflow
// templates) and their checks. An upload keeps the archive in
// install/upgrade/upload_file and unpacks it into its kind's folder below
// install/upgrade/supported_version/<version>/client, in place of what it held.
// The archive is streamed from the request to a temporary file beside its place
// there and moved into place only when the request arrived whole, so memory stays
// flat whatever its size; it is unpacked into a new folder beside its kind's
// folder, which takes that folder's place only when the whole archive unpacked.
// So a cut upload, or an archive that is no zip, is cut or holds an entry
// outside its folder, leaves the previous archive's unpacked folder as it was.
#include "pkg/errors/Error.h"

#include <string>

namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Error;

void uploadClientConfig(web::Context& c);
void uploadServerConfig(web::Context& c);
void uploadWorkflowTemplate(web::Context& c);
void checkClientConfig(web::Context& c);
void checkServerConfig(web::Context& c);
void checkWorkflowTemplate(web::Context& c);

}  // namespace upgrade_api
