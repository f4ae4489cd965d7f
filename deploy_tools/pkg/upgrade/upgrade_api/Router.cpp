/*
 * Lists every route of the upgrade service with its method and handler, and registers them under
 * the "/api/upgrade" group. Routes marked exclusive are wrapped so that at most one of them runs
 * at a time. The wrapper registers the single action "engine" with the scheduler and releases it
 * through a guard once the handler returns. Routes without the mark run alongside anything else.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"

#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Database.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/RuntimeCheck.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Scheduler.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Upload.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/WfClassification.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/WorkflowTemplate.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"
#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"

namespace upgrade_api {

namespace {

constexpr bool kExclusive = true;

// The one action every exclusive route registers under: two different steps
// must not overlap either (the second would read what the first is writing).
const char* const kEngineAction = "engine";

web::Handler Exclusive(void (*handler)(web::Context&))
{
    return [handler](web::Context& c) {
        // Registration fails while another exclusive route holds the action; that request gets 500
        // and its handler does not run.
        if (!scheduler().Register(kEngineAction)) {
            c.ErrorObject(500, "action is in excution, please try it later");
            return;
        }
        // Created only after a successful registration, so the guard releases only what this
        // request registered, also when the handler throws.
        SchedulerGuard guard(scheduler(), kEngineAction);
        handler(c);
    };
}

}  // namespace

const std::vector<RouteEntry>& RouteTable()
{
    // Built once, on the first call.
    static const std::vector<RouteEntry> table = {
        {"GET", "version", GetVersion},
        {"PUT", "version", PutVersion},
        {"GET", "config", GetConfig},
        {"PUT", "database", putDatabase},
        {"GET", "database", getDatabase},
        {"POST", "database/func/connect", connectDatabase},
        {"POST", "/func/upload_client_config", uploadClientConfig},
        {"POST", "/func/upload_server_config", uploadServerConfig},
        {"POST", "/func/upload_workflow_template", uploadWorkflowTemplate},
        {"POST", "/func/check_client_config", checkClientConfig},
        {"POST", "/func/check_server_config", checkServerConfig},
        {"POST", "/func/check_workflow_template", checkWorkflowTemplate},
        {"POST", "/func/check_rt", checkRuntime, kExclusive},
        {"POST", "/func/check_meta", CheckMeta, kExclusive},
        {"POST", "/func/check_vault", CheckVault, kExclusive},
        {"POST", "/func/upgrade_basedata", UpgradeBaseData, kExclusive},
        {"POST", "/func/upgrade_vault", UpgradeVault, kExclusive},
        {"POST", "/func/upgrade_workflow_template", UpgradeWorkflowTemplate, kExclusive},
        {"POST", "/func/upgrade_workflow", UpgradeWorkflow, kExclusive},
        {"POST", "/func/upgrade_data", UpgradeData, kExclusive},
        {"POST", "/func/upgrade_config", UpgradeConfig, kExclusive},
        {"POST", "/func/upgrade_code_data", UpgradeCodeData, kExclusive},
        {"POST", "/func/upgrade_permission", UpgradePermission, kExclusive},
        {"POST", "/func/query_workflow_template_classification", QueryWorkflowTemplateClassification},
        {"POST", "/func/query_original_workflow_template", QueryOriginalWorkflowTemplate, kExclusive},
        {"POST", "func/save_workflow_template_info", SaveWorkflowTemplateInfo},
        {"POST", "/func/upgrade_project_data", UpgradeProjectData, kExclusive},
        {"POST", "func/upgrade_post_script", upgrade_db::runPostScript},
        {"POST", "/func/upgrade_change_order", UpgradeChangeOrder, kExclusive},
        {"POST", "/func/upgrade_change_link", UpgradeChangeLink, kExclusive},
    };
    return table;
}

void SetServiceRouter(web::Engine& engine)
{
    web::RouteGroup group = engine.Group("/api/upgrade");
    for (const RouteEntry& r : RouteTable()) {
        std::string method = r.method;
        // A route without the mark is registered with its plain handler.
        web::Handler handler = r.exclusive ? Exclusive(r.handler) : web::Handler(r.handler);
        // A method other than GET, PUT or POST would register nothing.
        if (method == "GET") group.GET(r.relativePath, handler);
        if (method == "PUT") group.PUT(r.relativePath, handler);
        if (method == "POST") group.POST(r.relativePath, handler);
    }
}

}  // namespace upgrade_api
