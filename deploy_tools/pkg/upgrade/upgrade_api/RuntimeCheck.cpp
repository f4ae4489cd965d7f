/*
 * Answers the runtime check in a fixed order: it gets the database driver, starts the server
 * engine with it, reads the target version, then runs that version's initialisation scripts. Each
 * step stops the request at its first failure, logging the error and answering 500.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/RuntimeCheck.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"
#include "deploy_tools/pkg/upgrade/upgradeinterop/ServerEngine.h"
#include "pkg/web/Context.h"

namespace upgrade_api {

using setupkit::AdminLogger;

void checkRuntime(web::Context& c)
{
    auto& log = AdminLogger();
    auto driver = upgrade_db::GetDatabaseDriver();
    if (driver.err) {
        log.ErrErr("upgrade_db.GetDatabaseDriver failed.", driver.err);
        c.ErrorObject(500, driver.err.Text());
        return;
    }
    // The engine is started with the driver from the previous step, so it must succeed before any
    // script runs.
    if (Error e = upgradeinterop::Initialize(driver.value)) {
        log.ErrErr("upgradeinterop.Initialize failed.", e);
        c.ErrorObject(500, e.Text());
        return;
    }
    auto version = readVersion();
    if (version.err) {
        log.ErrErr("readVersion failed.", version.err);
        c.ErrorObject(500, version.err.Text());
        return;
    }
    std::string language = c.Header("X-VORN-Lang");
    // A request without the language header runs the scripts in "zh-cn".
    if (language.empty()) language = "zh-cn";
    auto out = upgrade_db::InitializeDb(version.value, language);
    if (out.err) {
        log.ErrErr("upgrade_db.InitializeDb failed.", out.err);
        // A failed script run still sends the tool's output, with status 500, so the caller sees
        // how far the scripts got.
        c.ToolOutput(500, out.value);
        return;
    }
    c.ToolOutput(200, out.value);
}

}  // namespace upgrade_api
