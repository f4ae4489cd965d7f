#pragma once
// The strategy of the step "upgradeWorkflowTemplate": one run of
// CWfTemplateUpgrader, whose result {"upgrade_folder", "failed_info"} the
// control panel reads to import the template files and report the failures.
// Failures that end the run leave Invoke as exceptions and set no result.
#include "UpgradeStrategy.h"

class CUpgradeWfMetaStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeWfMetaStrategy2024() = default;
    ~CUpgradeWfMetaStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
