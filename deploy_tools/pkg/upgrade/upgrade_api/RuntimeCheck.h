#pragma once
// POST /api/upgrade/func/check_rt: starts the platform's server engine and runs
// the version's initialisation scripts on the business database.
namespace web {
class Context;
}

namespace upgrade_api {

void checkRuntime(web::Context& c);

}  // namespace upgrade_api
