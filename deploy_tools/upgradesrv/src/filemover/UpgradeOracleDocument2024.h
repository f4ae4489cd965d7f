#pragma once
// The document SQL layer on Oracle (database type 2). No statement ends with
// a semicolon, which the client call refuses there.
#include "UpgradeDatabaseDocument2024.h"

class CUpgradeOracleDocument2024 : public CUpgradeDatabaseDocument2024 {
public:
    using CUpgradeDatabaseDocument2024::CUpgradeDatabaseDocument2024;

    void CreateDocumentMiddleTable(const std::string& middleTable) override;
    void CreateRevisionMiddleTable(const std::string& middleTable) override;
    void CreateIterationMiddleTable(const std::string& middleTable) override;
    void CreateHDocumentMiddleTable(const std::string& middleTable) override;
    void CreateHRevisionMiddleTable(const std::string& middleTable) override;
    void CreateHIterationMiddleTable(const std::string& middleTable) override;
    void UpdateFileType(const std::string& fileTable, const std::string& iterationTable,
                        const std::string& itrToFileTable) override;
    void UpdateHFileType(const std::string& fileTable, const std::string& iterationTable,
                         const std::string& itrToFileTable) override;
    void UpdateRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                           const std::string& revToItrTable, const std::string& docToRevTable,
                           const std::string& documentTable) override;
    void UpdateHRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                            const std::string& revToItrTable, const std::string& docToRevTable,
                            const std::string& documentTable) override;
    std::string GetReleaseDatetimeSql() override;
    std::string GetReleaseDescriptionSql() override;

protected:
    std::string GetEmptyTextSql() override;

private:
    static const ColumnWords& Words();
};
