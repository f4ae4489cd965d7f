#pragma once
// The SQL of the change-order migration: fills the middle tables of the 2024
// change notices ("t_ecn") and change requests ("t_ecr"), rewrites their
// applicant, department, state, workflow-template and classification columns
// with values of the new model, and writes the links of the migrated change
// objects. Every statement runs on the target connection; 2024 tables are
// reached there through their qualified names.
//
// Typical use (one handler per run, made by the change data manager for the
// database type, its table names and property map filled after construction):
//   handler->InsertEcnMiddleTable("U_ecn", "ecn");
//   handler->QueryPersonMiddleTableForEcn("person");
//   handler->QueryDepartmentMiddleTableForEcn("organization");
//   handler->UpdateApplicant("U_ecn"); ... handler->UpdateClassification("U_ecn", true);
//
// The base class holds the statements of SQL Server and PostgreSQL; the
// per-database classes give the middle tables' DDL and the boolean literal,
// and the Oracle class its own forms of the updates and paged queries.
//
// Failures are CKELException: a middle table that exists neither under its
// name nor in upper case is logged ("errormsg") and thrown with the platform's
// general failure code; refused statements as the database reports them;
// malformed form data or property maps as the platform's JSON object does.
// Nothing is caught: the caller's transaction is left uncommitted.
#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <vector>

class CDBConnection;
class CDBRecordset;
class CJsonObject;
class CMetaDictionary2024;
class CUpgradeDatabase2024;

class CChangeDatabaseHandler2024 {
public:
    using UpgradeDatabasePtr = std::shared_ptr<CUpgradeDatabase2024>;
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using Meta2024Ptr = std::shared_ptr<CMetaDictionary2024>;
    // 2024 person or organisation id -> {"object_id", "internal_name", "name"}.
    using ObjectMap = std::map<int64_t, std::shared_ptr<CJsonObject>>;
    // 2024 change object id -> {"cls_id", "cls_meta_property_set", "cls_properties"}.
    using ClassificationPage = std::map<int64_t, std::shared_ptr<CJsonObject>>;
    // New change object id -> {"object_id", "internal_name"} of a related object,
    // or {"current_version_objectid", "current_version_classid"} of a document;
    // equal keys in the order their rows were read.
    using RelatedPage = std::multimap<int64_t, std::shared_ptr<CJsonObject>>;

    CChangeDatabaseHandler2024(const UpgradeDatabasePtr& upgradeDatabase, const Meta2024Ptr& metaDictionary,
                               const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser);
    CChangeDatabaseHandler2024(const CChangeDatabaseHandler2024& other);
    CChangeDatabaseHandler2024& operator=(const CChangeDatabaseHandler2024& other);
    virtual ~CChangeDatabaseHandler2024();

    // The ECN and ECR middle tables with their key and index "IDX_" + table;
    // nothing here, the per-database classes create them.
    virtual void CreateEcnMiddleTable(const std::string& table);
    virtual void CreateEcrMiddleTable(const std::string& table);
    // One middle row per 2024 change object, created first when missing. Of
    // several form instances of one object the one of the lowest obj_id counts,
    // of several template masters of one GUID likewise; the others are logged.
    // The class name is not read: the rows carry 'ecn' / 'ecr'.
    virtual void InsertEcnMiddleTable(const std::string& middleTable, const std::string& className);
    virtual void InsertEcrMiddleTable(const std::string& middleTable, const std::string& className);
    // The truth value as the database stores it; empty here.
    virtual std::string GetBoolSqlValue(bool value);
    // The migrated persons of the change objects' applicants, and the
    // departments of their organisations, from the middle table "U_" +
    // className; an entry once present is kept.
    virtual void QueryPersonMiddleTableForEcn(const std::string& className);
    virtual void QueryPersonMiddleTableForEcr(const std::string& className);
    virtual void QueryDepartmentMiddleTableForEcn(const std::string& className);
    virtual void QueryDepartmentMiddleTableForEcr(const std::string& className);
    // Rows firstRow..lastRow (from 1, both inclusive) of the classified change
    // objects, in 2024 id order: one entry per object, from its first row.
    // rowsRead tells how many rows the page held.
    virtual ClassificationPage QueryClassificationForEcn(const std::string& middleTable, int32_t firstRow,
                                                         int32_t lastRow, int32_t& rowsRead);
    virtual ClassificationPage QueryClassificationForEcr(const std::string& middleTable, int32_t firstRow,
                                                         int32_t lastRow, int32_t& rowsRead);
    // change_applicant / change_applying_department as a one-element JSON
    // array of the person or department, one UPDATE per map entry.
    virtual void UpdateApplicant(const std::string& middleTable);
    virtual void UpdateDepartment(const std::string& middleTable);
    // The new workflow template and process ids, by the 2024 workflow template.
    virtual void UpdateWfTemplate(const std::string& middleTable);
    virtual void UpdateWfProcessTemplate(const std::string& middleTable);
    // The 2024 processing-status codes become the new state names.
    virtual void UpdateEcnState(const std::string& middleTable);
    virtual void UpdateEcrState(const std::string& middleTable);
    // Pages of 10 rows through QueryClassificationForEcn (ecn) or ...ForEcr
    // until a page holds fewer than 10 rows; writes cls_id,
    // cls_meta_property_set and cls_properties of each classified object.
    virtual void UpdateClassification(const std::string& middleTable, bool ecn);

    // Links. changeKind is "ecn" or "ecr" (read by no statement), roleAName the
    // role-A class the rows get, linkClass the new link class (its sequence
    // "seq_id_" + class gives the ids), linkTable its table, fromLinkTable the
    // 2024 link table (qualified here).
    //
    // Rows firstRow..lastRow of the 2024 links from the change objects of
    // middleTable to migrated objects of docClass, ordered by the link's
    // obj_id: the document's current version named in extendmsg; a row without
    // both values gives no entry, but counts in rowsRead.
    virtual RelatedPage QueryRelatedObjectsForDoc(std::string middleTable, std::string fromLinkTable,
                                                  std::string changeKind, std::string docClass, int32_t firstRow,
                                                  int32_t lastRow, int32_t& rowsRead);
    // One link row per entry to the revision that revisionMiddleTable records
    // for it; the two versions are bound as integers, an entry whose values are
    // not integers is logged and gives no row. A role pair the link table
    // holds already is passed over.
    virtual void InsertRelatedLinkDataForDoc(const RelatedPage& page, std::string changeKind, std::string roleAName,
                                             std::string linkClass, std::string linkTable,
                                             std::string revisionMiddleTable);
    // The same for the migrated objects of relatedClass; every row one entry.
    virtual RelatedPage QueryRelatedObjects(std::string middleTable, std::string fromLinkTable, std::string changeKind,
                                            std::string relatedClass, int32_t firstRow, int32_t lastRow);
    virtual void InsertRelatedLinkData(const RelatedPage& page, std::string changeKind, std::string roleAName,
                                       std::string linkClass, std::string linkTable);
    // Form signatures, form reference documents of one class, and ECN -> ECR
    // links, each one set-based INSERT ... SELECT. The creator ids are those of
    // the person of the creator's name (of several, the lowest object_id); a
    // creator of no person gives no row. Without a request middle table the
    // ECN -> ECR links write nothing.
    virtual void InsertSignatureLinkDataForEcn(std::string linkClass);
    virtual void InsertSignatureLinkDataForEcr(std::string linkClass);
    virtual void InsertRefDocDataForEcn(std::string linkClass, std::string docClass);
    virtual void InsertRefDocDataForEcr(std::string linkClass, std::string docClass);
    virtual void InsertEcrLinkDataForEcn(std::string linkClass);
    // Pages of 10 rows through the query and insert above for each class of
    // the list, until a page holds fewer than 10 rows; a class without middle
    // table is skipped with an "infomsg" record. Documents link to the
    // revision middle table "U_" + class + "rev".
    virtual void UpdateEcmRelatedObjsForDoc(std::string middleTable, std::string changeKind, std::string roleAName,
                                            std::string fromLinkTable, std::string linkClass, std::string linkTable,
                                            std::vector<std::string> docClasses);
    virtual void UpdateEcmRelatedObjs(std::string middleTable, std::string changeKind, std::string roleAName,
                                      std::string fromLinkTable, std::string linkClass, std::string linkTable,
                                      std::vector<std::string> relatedClasses);
    // True while no row of the new link table stands for a 2024 link of a
    // change object of middleTable (kind-wide).
    virtual bool NeedUpdateRelatedObjs(std::string middleTable, std::string fromLinkTable, std::string linkTable);
    virtual bool NeedUpdateFMLinkForEcn(std::string middleTable, std::string fromLinkTable, std::string linkTable);
    virtual bool NeedUpdateEcrLinkForEcn(std::string middleTable, std::string fromLinkTable, std::string linkTable);
    virtual bool NeedUpdateFMLinkForEcr(std::string middleTable, std::string fromLinkTable, std::string linkTable);

    // The qualified names of the 2024 tables (from the 2024 database's name
    // and user given at construction) and the workflow middle tables.
    void SetLegacyTableNames();

    // Filled by the change data manager after construction: the new model's
    // person and department tables, the qualified 2024 tables, the workflow
    // middle tables, and the content of "change/propertyMap.json".
    std::string m_personTable;
    std::string m_departmentTable;
    std::string m_ecnTable;
    std::string m_ecrTable;
    std::string m_ecnFormInstTable;
    std::string m_ecrFormInstTable;
    std::string m_formTemplateMasterTable;
    std::string m_wfTemplateTable;
    std::string m_wfTemplateInstanceTable;
    std::string m_wfProcessTemplateTable;
    std::string m_wfMetaTemplateMiddleTable;
    std::string m_wfMetaProcessMiddleTable;
    std::shared_ptr<CJsonObject> m_propertyMap;

protected:
    // Column types of the ECN and ECR middle tables on one database.
    struct MiddleTableTypes {
        const char* sourceId;  // 2024 object, applicant, department and workflow template ids
        const char* classId;
        const char* objectId;  // new object and classification ids
        const char* name;      // internal_name
        const char* text256;
        const char* text64;
        const char* json;
        const char* zero;  // the defaults as the database spells them
        const char* emptyJson;
        const char* newState;
    };
    // CREATE TABLE with the key, then the index "IDX_" + table through the
    // SQL layer.
    void CreateMiddleTable(const std::string& table, bool ecn, const MiddleTableTypes& types);

    // Present when the table exists under its name or, failing that, in upper case.
    bool MiddleTablePresent(const std::string& table);
    // An absent middle table ends the operation: an "errormsg" record under
    // `function` at the caller's place, then the platform's general failure.
    void RequireMiddleTable(const std::string& table, const char* function, const std::string& message,
                            const std::source_location& where = std::source_location::current());
    // "middleTable is not exist, the table name is " + table.
    static std::string MissingTableText(const std::string& table);

    // A text literal as the database needs it for its national-character
    // columns (N'...' on SQL Server), quotes doubled.
    std::string TextLiteral(const std::string& text) const;
    // A single statement as the database takes it: ending with ";" except on
    // Oracle.
    std::string EndStatement(const std::string& sql) const;
    void Execute(const std::string& sql);
    std::shared_ptr<CDBRecordset> Query(const std::string& sql);

    // Pieces that the Oracle forms share with the base forms.
    //
    // One page of the classification query after the middle-table test
    // (its record under `function`); attributeColumn reads the form data,
    // derivedTableAlias follows the numbered derived table ("" for none).
    ClassificationPage QueryClassification(bool ecn, const std::string& middleTable, int32_t firstRow, int32_t lastRow,
                                           int32_t& rowsRead, const char* function, const char* attributeColumn,
                                           const char* derivedTableAlias,
                                           const std::source_location& where = std::source_location::current());
    // The paging of UpdateClassification; inBlock wraps each object's three
    // updates in "begin ... end;".
    void WriteClassification(const std::string& middleTable, bool ecn, bool inBlock);
    // The state updates of UpdateEcnState / UpdateEcrState, each ending with ";".
    static std::string StateUpdatesSql(const std::string& middleTable, bool ecn);
    // The paged related-object query of a class; document rows carry extendmsg.
    std::string RelatedQuerySql(const std::string& middleTable, const std::string& fromLinkTable,
                                const std::string& relatedClass, int32_t firstRow, int32_t lastRow, bool documents,
                                const char* derivedTableAlias);
    static RelatedPage ReadRelatedObjects(const std::shared_ptr<CDBRecordset>& rows);
    static RelatedPage ReadRelatedDocuments(const std::shared_ptr<CDBRecordset>& rows, int32_t& rowsRead);
    // InsertRelatedLinkData's rows; fromClause follows the select list
    // (" from dual" where the database needs one).
    void InsertRelatedLinks(const RelatedPage& page, const std::string& roleAName, const std::string& linkClass,
                            const std::string& linkTable, const char* fromClause);

    UpgradeDatabasePtr m_upgradeDatabase;
    ConnectionPtr m_dbConnection;
    Meta2024Ptr m_metaDictionary;
    std::string m_dbName;
    std::string m_dbUser;
    ObjectMap m_personMap;
    ObjectMap m_departmentMap;

private:
    void InsertMiddleTable(const std::string& middleTable, bool ecn);
    void LogLeftOutForms(bool ecn);
    void QueryObjectMap(bool ecn, bool person, const std::string& className, const char* function);
    void UpdateObjectColumn(const std::string& middleTable, bool person, const char* function);
    void InsertSignatureLinks(bool ecn, const std::string& linkClass);
    void InsertRefDocLinks(bool ecn, const std::string& linkClass, const std::string& docClass);
    bool NeedUpdateFormLinks(bool ecn, const std::string& middleTable, const std::string& fromLinkTable,
                             const std::string& linkTable);
    bool CountIsZero(const std::string& sql);
    // Whether the class has a middle table; one without is logged as skipped
    // under `function`.
    bool ClassHasMiddleTable(const std::string& cls, const std::string& fromLinkTable, const char* function);
    // The "infomsg" record of a class whose links are passed over for want of
    // its middle table.
    static void LogClassSkipped(const std::string& cls, const std::string& fromLinkTable, const char* function);
};
