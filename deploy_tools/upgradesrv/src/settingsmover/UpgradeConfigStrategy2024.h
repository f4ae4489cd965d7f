#pragma once
// The strategy of the configuration step ("UpgradeConfig"): the light-file
// mappings, the property-map rules and the match rules of the uploaded 2024
// configuration written to the configuration service, in that order, each
// by a helper made afresh. A failure in one ends the step at once; what the
// earlier ones wrote stays written. Sets no result.
#include "UpgradeStrategy.h"

class CUpgradeConfigStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeConfigStrategy2024();
    CUpgradeConfigStrategy2024(const CUpgradeConfigStrategy2024& other);
    CUpgradeConfigStrategy2024& operator=(const CUpgradeConfigStrategy2024& other);
    ~CUpgradeConfigStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
