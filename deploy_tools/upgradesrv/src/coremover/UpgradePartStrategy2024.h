#pragma once
// Migrates the 2024 parts, current rows and then history rows, as the mapping
// file "part/part.json" of the version folder describes them. The parts it
// writes are the ones the process-part strategy matches process parts
// against, so it runs before that one. Run again, it copies nothing twice: each
// migrator leaves a class whose middle table holds rows.
#include "UpgradeStrategy.h"

class CUpgradePartStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradePartStrategy2024() = default;
    ~CUpgradePartStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
