#pragma once
// The strategy of the step "UpgradeWorkflow": migrates the 2024 workflow
// instances by the mapping files of the version folder's "workflow/class" and
// "workflow/link". A fixed list of special migrations runs first, in the order
// their tables are read by the later ones (process instances, activity
// instances, work items, transition and participant instances, dynamic
// performers, opinions, work-item forms, delegation data, associated object
// classes, opinion links, review-object links); then every other class file
// of the folder, by the generic class migration; then the work-item-to-form
// links and every other link file, by the generic link migration. A file of
// the class folder is the fixed row of its name whatever the letter case.
//
// Both folders are listed before anything is migrated: a listing that fails
// writes the "errormsg" record "CFileHelper::GetFilesOfDir path:" + folder +
// "<hr=0x...>" and throws the status's code. Then, still before any write,
// the process instances of the administrator's selection are checked: one
// whose template has no row in "U_WORKFLOW_META_TEMPLATE" ends the step with
// 0xA4C0002E naming the process instances and their templates ("run the
// workflow-template step first"); a selection that takes none is noted
// ("infomsg") and the step goes on. Every other failure passes through
// unchanged; the migrations before it stay committed. No result.
#include "UpgradeStrategy.h"

class CUpgradeWorkflowStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeWorkflowStrategy2024() = default;
    CUpgradeWorkflowStrategy2024(const CUpgradeWorkflowStrategy2024& other) = default;
    CUpgradeWorkflowStrategy2024& operator=(const CUpgradeWorkflowStrategy2024& other) = default;
    ~CUpgradeWorkflowStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
