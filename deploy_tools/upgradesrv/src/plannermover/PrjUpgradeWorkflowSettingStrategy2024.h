#pragma once
// Gives each migrated project and each migrated project template that has no
// task category named "projectmgr_default_task_category" a new one, linked
// to it, in one transaction (see CPrjSettingSupplement). Without the template
// middle table "u_pmtemplate" it writes the "errormsg" record "u_pmtemplate
// not exist!<hr=0xA4C00000>" and adds nothing, for projects neither; without
// "u_pmproject" (no 2024 projects) the templates still get theirs and an
// "infomsg" record names the table.
#include "UpgradeStrategy.h"

class CPrjUpgradeWorkflowSettingStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeWorkflowSettingStrategy2024() = default;
    ~CPrjUpgradeWorkflowSettingStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
    void SupplementProjectCategory(CHandlerContext& handlerContext, CMigrationState& migrationState);
    void SupplementProjectTemplateCategory(CHandlerContext& handlerContext, CMigrationState& migrationState);
};
