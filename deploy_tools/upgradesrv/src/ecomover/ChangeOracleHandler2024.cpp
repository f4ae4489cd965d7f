/*
 * Gives the Oracle forms of the change-order migration by filling the base handler's shared pieces
 * with Oracle's spellings, so paging, logging and reading stay in the base class. The middle
 * tables get Oracle column types. Truth values come from the database manager's Oracle setting.
 * Form data is read as NCLOB, and no alias follows a derived table. Multi-statement updates run as
 * one anonymous `begin ... end;` block, and selects without a table read from `dual`. Each update
 * first checks its middle table, so an absent table throws before any SQL runs.
 */
#include "ChangeOracleHandler2024.h"

#include "kel/database.h"
#include "kel/sqlidentifier.h"

// Follows the field order of MiddleTableTypes: the ids are number(19,0) except the class id, the
// texts are nvarchar2, and the JSON is nclob. The last three fields are the column defaults
// written as Oracle literals.
const CChangeDatabaseHandler2024::MiddleTableTypes CChangeOracleHandler2024::kTypes{
    "number(19,0)", "number(10)", "number(19,0)", "nvarchar2(56)", "nvarchar2(256)", "nvarchar2(64)",
    "nclob",        "0",          "'{}'",         "'new'"};

CChangeOracleHandler2024::CChangeOracleHandler2024(const UpgradeDatabasePtr& upgradeDatabase,
                                                   const Meta2024Ptr& metaDictionary, const ConnectionPtr& connection,
                                                   const std::string& dbName, const std::string& dbUser)
    : CChangeDatabaseHandler2024(upgradeDatabase, metaDictionary, connection, dbName, dbUser)
{
}

CChangeOracleHandler2024::CChangeOracleHandler2024(const CChangeOracleHandler2024& other) = default;
CChangeOracleHandler2024& CChangeOracleHandler2024::operator=(const CChangeOracleHandler2024& other) = default;
CChangeOracleHandler2024::~CChangeOracleHandler2024() = default;

void CChangeOracleHandler2024::CreateEcnMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, true, kTypes);
}

void CChangeOracleHandler2024::CreateEcrMiddleTable(const std::string& table)
{
    CreateMiddleTable(table, false, kTypes);
}

std::string CChangeOracleHandler2024::GetBoolSqlValue(bool value)
{
    // GetStoredBool gives a number for Oracle, which std::to_string turns into the literal spliced
    // into SQL.
    return std::to_string(CDatabaseMgr::GetStoredBool(DBTYPE_ORACLE, value));
}

CChangeDatabaseHandler2024::ClassificationPage CChangeOracleHandler2024::QueryClassificationForEcn(
    const std::string& middleTable, int32_t firstRow, int32_t lastRow, int32_t& rowsRead)
{
    // to_nclob makes the form data an NCLOB for the JSON read. The empty alias means nothing is
    // written after the numbered derived table.
    return QueryClassification(true, middleTable, firstRow, lastRow, rowsRead,
                               "CChangeOracleHandler2024::QueryClassificationForEcn", "to_nclob(b.attribute_value)",
                               "");
}

CChangeDatabaseHandler2024::ClassificationPage CChangeOracleHandler2024::QueryClassificationForEcr(
    const std::string& middleTable, int32_t firstRow, int32_t lastRow, int32_t& rowsRead)
{
    return QueryClassification(false, middleTable, firstRow, lastRow, rowsRead,
                               "CChangeOracleHandler2024::QueryClassificationForEcr", "to_nclob(b.attribute_value)",
                               "");
}

void CChangeOracleHandler2024::UpdateWfTemplate(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeOracleHandler2024::UpdateWfTemplate", MissingTableText(middleTable));
    // This is a correlated update over every middle row, not only the matched ones. A row whose
    // wftemplate_id has no source_object_id in the workflow middle table gets NULL.
    Execute("update " + middleTable + " a set workflow_meta_template_id = (select b.workflow_meta_template_id from " +
            CSqlIdentifier::Check(m_wfMetaTemplateMiddleTable) + " b where a.wftemplate_id = b.source_object_id)");
}

void CChangeOracleHandler2024::UpdateWfProcessTemplate(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeOracleHandler2024::UpdateWfProcessTemplate", MissingTableText(middleTable));
    // Same as UpdateWfTemplate, but the value is the process id taken from the process middle
    // table.
    Execute("update " + middleTable +
            " a set workflow_meta_template_instance_id = (select b.workflow_meta_process_id from " +
            CSqlIdentifier::Check(m_wfMetaProcessMiddleTable) + " b where a.wftemplate_id = b.source_object_id)");
}

void CChangeOracleHandler2024::UpdateEcnState(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeOracleHandler2024::UpdateEcnState", MissingTableText(middleTable));
    // StateUpdatesSql ends each statement with ";", so wrapping them in begin/end lets Oracle take
    // them as one call.
    Execute("begin " + StateUpdatesSql(middleTable, true) + "end;");
}

void CChangeOracleHandler2024::UpdateEcrState(const std::string& middleTable)
{
    RequireMiddleTable(middleTable, "CChangeOracleHandler2024::UpdateEcrState", MissingTableText(middleTable));
    Execute("begin " + StateUpdatesSql(middleTable, false) + "end;");
}

void CChangeOracleHandler2024::UpdateClassification(const std::string& middleTable, bool ecn)
{
    RequireMiddleTable(middleTable, "CChangeOracleHandler2024::UpdateClassification", MissingTableText(middleTable));
    // Passing true wraps each object's three column updates in its own begin/end block.
    WriteClassification(middleTable, ecn, true);
}

CChangeDatabaseHandler2024::RelatedPage CChangeOracleHandler2024::QueryRelatedObjectsForDoc(
    std::string middleTable, std::string fromLinkTable, std::string, std::string docClass, int32_t firstRow,
    int32_t lastRow, int32_t& rowsRead)
{
    // Passing true adds extendmsg to the rows. rowsRead counts every row read, including rows that
    // yield no entry, so the caller's paging stops correctly.
    return ReadRelatedDocuments(
        Query(RelatedQuerySql(middleTable, fromLinkTable, docClass, firstRow, lastRow, true, "")), rowsRead);
}

CChangeDatabaseHandler2024::RelatedPage CChangeOracleHandler2024::QueryRelatedObjects(std::string middleTable,
                                                                                      std::string fromLinkTable,
                                                                                      std::string,
                                                                                      std::string relatedClass,
                                                                                      int32_t firstRow, int32_t lastRow)
{
    // The changeKind argument is ignored, and every row read becomes one entry.
    return ReadRelatedObjects(
        Query(RelatedQuerySql(middleTable, fromLinkTable, relatedClass, firstRow, lastRow, false, "")));
}

void CChangeOracleHandler2024::InsertRelatedLinkData(const RelatedPage& page, std::string, std::string roleAName,
                                                     std::string linkClass, std::string linkTable)
{
    // Each row is a SELECT of literals, and Oracle needs a FROM clause, which its one-row dual
    // table provides.
    InsertRelatedLinks(page, roleAName, linkClass, linkTable, " from dual");
}
