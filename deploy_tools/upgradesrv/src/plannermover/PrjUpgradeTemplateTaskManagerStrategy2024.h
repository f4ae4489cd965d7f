#pragma once
// The performers of the project template tasks: the 2024 template-task person
// links migrated through the version folder's
// "projectmanagement/template_task_performer/PMTplTaskPersonLink.json" into
// the middle table "U_PMTplTaskPersonLink".
#include "UpgradeStrategy.h"

class CPrjUpgradeTemplateTaskManagerStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeTemplateTaskManagerStrategy2024() = default;
    ~CPrjUpgradeTemplateTaskManagerStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
