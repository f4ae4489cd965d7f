#pragma once
// PostgreSQL form of the migration SQL layer (database type 3); the 2024 data
// is another schema of the same database.
#include "UpgradeDatabase2024.h"

class CUpgradePG2024 : public CUpgradeDatabase2024 {
public:
    bool ExistTable(const ConnectionPtr& connection, const std::string& tableName) override;
    void CreateClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    void CreateFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    std::string GeneratePropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                    const std::shared_ptr<CJsonObject>& property) override;
    void CreateLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                  const std::string& personTable) override;
    void ResetSequence(const ConnectionPtr& connection, const std::string& sequence, int64_t value) override;
    std::string GetBoolLiteral(const std::string& text) override;
    std::string GetQualifiedTableName(const std::string& dbName, const std::string& dbUser,
                                      const std::string& table) override;
    std::string GetSequenceNextValueSql(const std::string& sequence) override;
    void CreateIndex(const ConnectionPtr& connection, const std::string& table, const std::string& indexName,
                     const std::string& columns) override;
    void CreateHClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    void CreateHLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    std::string GetFileTypeSql(const std::string& alias) override;
    void CreateHFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) override;
    std::string QueryFirstInternalName(const ConnectionPtr& connection, const std::string& table) override;
    // The key and the index are built after the rows: kept up row by row
    // while a class's rows go in they cost more than the rows themselves, and
    // the table, new in the caller's transaction, is seen by no one before
    // it has them.
    void CreateAndFillClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                       const std::string& dbUser, const std::string& fromTable,
                                       const std::string& toClass, const std::string& middleTable) override;
    // ANALYZE: a table created and filled in the open transaction has no
    // statistics yet, and the copy's join would be planned for a guess.
    void RefreshMiddleTableStatistics(const ConnectionPtr& connection, const std::string& middleTable) override;

private:
    // Column types of the middle tables on this database.
    static const ColumnTypes& Types();
};
