#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"

#include "deploy_tools/pkg/upgrade/upgrade_api/ConfigDb.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Database.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/RuntimeCheck.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Upload.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/WfClassification.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/WorkflowTemplate.h"
#include "deploy_tools/pkg/upgrade/upgrade_db/UpgradeDb.h"
#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"

namespace upgrade_api {

const std::vector<RouteEntry>& RouteTable()
{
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
        {"POST", "/func/check_rt", checkRuntime},
        {"POST", "/func/check_meta", CheckMeta},
        {"POST", "/func/check_vault", CheckVault},
        {"POST", "/func/upgrade_basedata", UpgradeBaseData},
        {"POST", "/func/upgrade_vault", UpgradeVault},
        {"POST", "/func/upgrade_workflow_template", UpgradeWorkflowTemplate},
        {"POST", "/func/upgrade_workflow", UpgradeWorkflow},
        {"POST", "/func/upgrade_data", UpgradeData},
        {"POST", "/func/upgrade_config", UpgradeConfig},
        {"POST", "/func/upgrade_code_data", UpgradeCodeData},
        {"POST", "/func/upgrade_permission", UpgradePermission},
        {"POST", "/func/query_workflow_template_classification", QueryWorkflowTemplateClassification},
        {"POST", "/func/query_original_workflow_template", QueryOriginalWorkflowTemplate},
        {"POST", "func/save_workflow_template_info", SaveWorkflowTemplateInfo},
        {"POST", "/func/upgrade_project_data", UpgradeProjectData},
        {"POST", "func/upgrade_post_script", upgrade_db::runPostScript},
        {"POST", "/func/upgrade_change_order", UpgradeChangeOrder},
        {"POST", "/func/upgrade_change_link", UpgradeChangeLink},
    };
    return table;
}

void SetServiceRouter(web::Engine& engine)
{
    web::RouteGroup group = engine.Group("/api/upgrade");
    for (const RouteEntry& r : RouteTable()) {
        std::string method = r.method;
        if (method == "GET") group.GET(r.relativePath, r.handler);
        if (method == "PUT") group.PUT(r.relativePath, r.handler);
        if (method == "POST") group.POST(r.relativePath, r.handler);
    }
}

}  // namespace upgrade_api
