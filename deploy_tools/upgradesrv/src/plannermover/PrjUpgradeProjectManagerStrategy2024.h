#pragma once
// The project managers: each 2024 project-person link ("PMProjectPersonLink")
// becomes properties of the migrated project: the person's name, internal
// name and object id ("manager", "manager_internal_name",
// "manager_object_id") with the fixed settings "fixed_scheduling",
// "include_subtask" and two false flags. No link object is written; the 2024
// links are recorded in the link middle table "U_PMProjectPersonLink"
// (internal name "none", object id the 2024 link's), which marks the step as
// done: while it holds a row the step does nothing.
//
// The 2024 links are read whole first; a project with several links gets one
// update per link, in the order read, so the last one stays. A link whose
// project or person has no new object (the person step leaves some 2024
// persons out on purpose) is left out with an "infomsg" record naming it;
// without "U_PMProject" or "U_Person" at all (no 2024 projects or persons)
// every link is, with one "infomsg" record naming the table. The
// updates and the middle rows are written in one transaction. A person that
// is recorded but cannot be read back fails the step with 0xA4C00056 before
// anything is written.
#include "UpgradeStrategy.h"

class CPrjUpgradeProjectManagerStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeProjectManagerStrategy2024() = default;
    ~CPrjUpgradeProjectManagerStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
