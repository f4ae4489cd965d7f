/*
 * Overrides the column words and the file-type, redline and release-description statements of the
 * document SQL layer for PostgreSQL. Construction is inherited unchanged. Unlike the Oracle layer,
 * it keeps the base empty-text expression.
 */
#pragma once
// The document SQL layer on PostgreSQL (database type 3).
#include "UpgradeDatabaseDocument2024.h"

class CUpgradePGDocument2024 : public CUpgradeDatabaseDocument2024 {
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
};
