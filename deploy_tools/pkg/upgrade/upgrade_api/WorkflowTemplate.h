#pragma once
// The workflow-template step: the strategy step "upgradeWorkflowTemplate"
// converts the old templates into files, the panel imports them
// (TemplateFileMgr) and answers the templates and instances that failed. It
// runs once at a time: a second start while one runs is refused.
#include <string>

namespace web {
class Context;
}

namespace upgrade_api {

inline const std::string kUpgradeWorkflowTemplateAction = "upgradeWorkflowTemplate";

// POST /api/upgrade/func/upgrade_workflow_template.
void UpgradeWorkflowTemplate(web::Context& c);

}  // namespace upgrade_api
