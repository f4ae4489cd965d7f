#pragma once
// The change-order step: the change notices and change requests of the 2024
// database, through the mapping files "change/class/ecn.json" and
// "change/class/ecr.json" of the version folder. Both files are checked before
// anything is read or written: a missing one is logged
// ("CFileHelper::GetFilesOfDir path:" + path) and thrown as 0xA4C00048. Each
// copy that returns is logged ("UpgradeEcn successful", "UpgradeEcr
// successful"); other failures are the data manager's.
#include "UpgradeStrategy.h"

#include <cstdint>

namespace EcoMoverCode {
// A mapping file of the version folder that is not there.
constexpr int32_t ConfigFileNotExist = static_cast<int32_t>(0xA4C00048);
}  // namespace EcoMoverCode

class CUpgradeChangeOrderStrategy2024 : public CUpgradeStrategy {
public:
    CUpgradeChangeOrderStrategy2024();
    CUpgradeChangeOrderStrategy2024(const CUpgradeChangeOrderStrategy2024& other);
    CUpgradeChangeOrderStrategy2024& operator=(const CUpgradeChangeOrderStrategy2024& other);
    ~CUpgradeChangeOrderStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;
};
