#pragma once
// The change handler on Oracle: the ECN and ECR middle tables' DDL, the
// boolean literal, and Oracle's forms of the updates and paged queries:
// correlated subqueries in place of UPDATE ... FROM, one anonymous block per
// batch, no alias after a derived table, "from dual" after a select list, the
// form data read through to_nclob. Results, paging and failures are the
// base's; the records of a missing middle table name this class.
#include "ChangeDatabaseHandler2024.h"

class CChangeOracleHandler2024 : public CChangeDatabaseHandler2024 {
public:
    CChangeOracleHandler2024(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                             const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    CChangeOracleHandler2024(const CChangeOracleHandler2024& other);
    CChangeOracleHandler2024& operator=(const CChangeOracleHandler2024& other);
    ~CChangeOracleHandler2024() override;

    void CreateEcnMiddleTable(const std::string& table) override;
    void CreateEcrMiddleTable(const std::string& table) override;
    // "-1" and "0", as the new model stores booleans.
    std::string GetBoolSqlValue(bool value) override;
    ClassificationPage QueryClassificationForEcn(const std::string& middleTable, int32_t firstRow, int32_t lastRow,
                                                 int32_t& rowsRead) override;
    ClassificationPage QueryClassificationForEcr(const std::string& middleTable, int32_t firstRow, int32_t lastRow,
                                                 int32_t& rowsRead) override;
    // Every row gets the correlated value, NULL where no workflow row matches.
    void UpdateWfTemplate(const std::string& middleTable) override;
    void UpdateWfProcessTemplate(const std::string& middleTable) override;
    void UpdateEcnState(const std::string& middleTable) override;
    void UpdateEcrState(const std::string& middleTable) override;
    void UpdateClassification(const std::string& middleTable, bool ecn) override;
    RelatedPage QueryRelatedObjectsForDoc(std::string middleTable, std::string fromLinkTable, std::string changeKind,
                                          std::string docClass, int32_t firstRow, int32_t lastRow,
                                          int32_t& rowsRead) override;
    RelatedPage QueryRelatedObjects(std::string middleTable, std::string fromLinkTable, std::string changeKind,
                                    std::string relatedClass, int32_t firstRow, int32_t lastRow) override;
    void InsertRelatedLinkData(const RelatedPage& page, std::string changeKind, std::string roleAName,
                               std::string linkClass, std::string linkTable) override;

private:
    static const MiddleTableTypes kTypes;
};
