#pragma once
// The document SQL layer on Oracle (database type 2). No statement ends with
// a semicolon, which the client call refuses there.
#include "UpgradeDatabaseDocument2024.h"

class CUpgradeOracleDocument2024 : public CUpgradeDatabaseDocument2024 {
public:
    using CUpgradeDatabaseDocument2024::CUpgradeDatabaseDocument2024;

    std::string GetReleaseDescriptionSql() override;

protected:
    const ColumnWords& GetColumnWords() override;
    std::string FileTypeUpdateSql(const std::string& fileTable, const std::string& iterationTable,
                                  const std::string& itrToFileTable, bool snapshot) override;
    std::string RedlineUpdateSql(const std::string& redlineTable, const std::string& itrToFileTable,
                                 const std::string& revToItrTable, const std::string& docToRevTable,
                                 const std::string& documentTable, bool snapshot) override;
    std::string GetEmptyTextSql() override;
};
