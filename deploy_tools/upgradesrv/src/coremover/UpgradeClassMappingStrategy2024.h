#pragma once
// Rebuilds the new database's table "U_CLASS_MAPPING" (2024 class id -> the
// new class's internal name) from "class_mapping.json" of the version folder:
//   {"Part": "part", "Document": "document", ...}
// Names the 2024 model does not know are passed over; the new class name is
// written as the new model spells it. The table is emptied and refilled in one
// transaction of the handler context, so a failure keeps its former rows. The
// version's database scripts create the table.
#include "UpgradeStrategy.h"

class CUpgradeClassMappingStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeClassMappingStrategy2024() = default;
    ~CUpgradeClassMappingStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
