#pragma once
// Oracle form of the signature SQL layer (database type 2): its texts
// differ from the other types only where the general SQL layer's pieces do.
#include "UpgradeDatabaseSignature2024.h"

class CUpgradeOracleSignature2024 : public CUpgradeDatabaseSignature2024 {
public:
    CUpgradeOracleSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    ~CUpgradeOracleSignature2024() override;
};
