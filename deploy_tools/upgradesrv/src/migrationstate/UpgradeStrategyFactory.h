#pragma once
// Turns a strategy step's name into its ordered list of strategies, following
// the version's strategy configuration file "upgrade_strategy.json": an object
// whose keys are step names (found without regard to letter case) and whose
// values are arrays of {"package", "class", "parameters"}.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CMigrationState;
class CUpgradeStrategy;

namespace UpgradeStrategyCode {
constexpr int32_t StrategyConfigFileNotExist = static_cast<int32_t>(0xA4520000);
constexpr int32_t StrategyConfigNotExist = static_cast<int32_t>(0xA4520001);
constexpr int32_t UpgradeLookupFailed = static_cast<int32_t>(0xA4520002);
}  // namespace UpgradeStrategyCode

class CUpgradeStrategyFactory {
public:
    // Loads every entry's package and creates every strategy before returning;
    // any failure throws and no strategy of the step is returned.
    std::vector<std::shared_ptr<CUpgradeStrategy>> CreateStrategy(CMigrationState& migrationState,
                                                                  const std::string& strategyName) const;
};
