#pragma once
// The calendar tasks' strategy: registered so that a version's strategy
// configuration may name it; the new model keeps nothing of the 2024 calendar
// tasks, so it does nothing.
#include "UpgradeStrategy.h"

class CPrjUpgradeCalendarTaskManagerStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeCalendarTaskManagerStrategy2024() = default;
    ~CPrjUpgradeCalendarTaskManagerStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
