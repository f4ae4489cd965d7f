#pragma once
// The document SQL layer on PostgreSQL (database type 3).
#include "UpgradeDatabaseDocument2024.h"

class CUpgradePGDocument2024 : public CUpgradeDatabaseDocument2024 {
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

private:
    static const ColumnWords& Words();
};
