/*
 * Declares the SQL Server layer as a CUpgradeCodeDatabase2024 subclass. It overrides the base's
 * dialect hooks, adds GenerateFromTableSQL and keeps one private static DialectForm for the base's
 * shared builders.
 */
#pragma once
// The code-data SQL layer on SQL Server (see UpgradeCodeDatabase2024.h).
#include "UpgradeCodeDatabase2024.h"

class CUpgradeCodeSQLServer2024 : public CUpgradeCodeDatabase2024 {
public:
    // Each method marked override replaces a base virtual. The definitions forward to
    // CDialectSQLServer or to a base helper together with Form().
    bool ExistTable(const ConnectionPtr& connection, const std::string& tableName) override;
    std::string GenerateQueryColumnSQL(const std::string& owner, const std::string& table) override;
    std::vector<std::string> GenerateAddColumnSQL(const ColumnMap& columns) override;
    void CreateObjectMiddleTable(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                                 const std::string& fromTable, const std::string& toClass,
                                 const std::string& middleTable) override;
    // classId is taken by non-const reference so the override matches the base signature.
    void CreateCodeMiddleTable(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                               const std::string& fromTable, const std::string& toClass,
                               const std::string& middleTable, int32_t& classId) override;
    // propertyNames is a non-const reference and is handed on to the base's code-table builders.
    void CreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                         std::vector<std::string>& propertyNames, const FieldDict& fields) override;
    void AddCodeTableColumns(const ConnectionPtr& connection, const std::string& className,
                             std::vector<std::string>& propertyNames, const FieldDict& fields) override;
    void InsertCodeTableData(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                             const std::string& fromTable, const std::string& toTable,
                             const std::string& middleTable, int32_t& classId,
                             const PropertyList& properties) override;
    void InsertObjectData(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                          const std::string& fromTable, const std::string& toTable, const std::string& middleTable,
                          const PropertyList& properties) override;
    void InsertRequestLink(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                           const std::string& roleAClass, const std::string& roleAMiddleTable,
                           const std::string& roleBClass, const std::string& roleBMiddleTable,
                           const std::string& link) override;
    std::string GetFieldType(const std::string& propertyType) override;
    std::string GenerateConvertValueSQL(const std::string& propertyType, const std::string& expression) override;
    // Only dbName and table shape the result; dbUser stays in the list for the shared signature.
    std::string GetQualifiedTableName(const std::string& dbName, const std::string& dbUser,
                                      const std::string& table) override;
    void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                  const std::string& personTable) override;

    // The SELECT expression that moves one completed property item, read
    // through the 2024 table's alias. An unknown "conversion_method" ends with
    // an "errormsg" record and CKELException 0xA4C00002.
    std::string GenerateFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                     const std::shared_ptr<CJsonObject>& property);

private:
    // The one DialectForm, built on first call, that every override passes to the base.
    static const DialectForm& Form();
};
