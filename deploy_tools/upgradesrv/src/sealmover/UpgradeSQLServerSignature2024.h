#pragma once
// SQL Server form of the signature SQL layer (database type 1): its texts
// differ from the other types only where the general SQL layer's pieces do and
// in the text-length function (LEN).
#include "UpgradeDatabaseSignature2024.h"

class CUpgradeSQLServerSignature2024 : public CUpgradeDatabaseSignature2024 {
public:
    CUpgradeSQLServerSignature2024(const std::shared_ptr<CUpgradeDatabase2024>& upgradeDatabase,
                                   const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    ~CUpgradeSQLServerSignature2024() override;

protected:
    const char* TextLengthFunction() const override;
};
