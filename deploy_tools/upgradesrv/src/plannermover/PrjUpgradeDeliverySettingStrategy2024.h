#pragma once
// Gives each migrated project template that has no delivery location
// template a new one named "default_delivery_location_template", linked to
// it, in one transaction (see CPrjSettingSupplement). Without the template
// middle table "u_pmtemplate" (an installation without 2024 templates) it
// writes the "errormsg" record "u_pmtemplate not exist!<hr=0xA4C00000>" and
// adds nothing.
#include "UpgradeStrategy.h"

class CPrjUpgradeDeliverySettingStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeDeliverySettingStrategy2024() = default;
    ~CPrjUpgradeDeliverySettingStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
    void SupplementDeliveryLocationTemplate(CHandlerContext& handlerContext, CMigrationState& migrationState);
};
