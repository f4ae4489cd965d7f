#pragma once
// The routes of the 2024 database record: record it (and run the version's
// preparation script), read it, and test a connection with it.
#include "deploy_tools/pkg/upgrade/upgrade_api/DbParam.h"

namespace web {
class Context;
}

namespace upgrade_api {

// Type, driver, host, port and service name of the installed business database.
Error initializeDbParam(dbParams& record);

void putDatabase(web::Context& c);
void getDatabase(web::Context& c);
void connectDatabase(web::Context& c);

}  // namespace upgrade_api
