#pragma once
// The change-link step: the links of the change notices and change requests
// that the change-order step migrated (changed objects, form owners, form
// signatures, form reference documents, notice to request). The notice links
// run when the middle table "U_ecn" exists (under its name or in upper case),
// the request links when "U_ecr" does; each operation that returns is logged
// ("UpgradeEcmRelatedObj for ecn successful", ...). Failures are the data
// manager's; operations before a failure stay committed.
#include "UpgradeStrategy.h"

class CUpgradeChangeLinkStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeChangeLinkStrategy2024();
    CUpgradeChangeLinkStrategy2024(const CUpgradeChangeLinkStrategy2024& other);
    CUpgradeChangeLinkStrategy2024& operator=(const CUpgradeChangeLinkStrategy2024& other);
    ~CUpgradeChangeLinkStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
