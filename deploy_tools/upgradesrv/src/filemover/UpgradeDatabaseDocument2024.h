#pragma once
// The document migration's SQL layer: the middle tables of a document family
// (documents, their revisions and iterations; current rows and rows per
// snapshot), each filled by one INSERT ... SELECT over the 2024 tables that
// the target connection reaches by qualified name, and the file-type and
// redline-name updates on the new model's tables. The base class builds the
// inserts and the duplicate checks; a dialect class per database type gives
// the table definitions, the updates and the expressions that differ.
//
// Typical use, inside a transaction the caller holds open on the connection:
//   auto doc = CUpgradeDatabaseDocument2024Factory::CreateUpgradeDatabase(type, layer, connection, dbName, dbUser);
//   doc->InsertRevisionMiddleTable("U_DrawingRev", "document_revision", "T_DRAWING", "T_DRAWINGMASCMP",
//                                  "T_DRAWINGREV", "T_DRAWINGREVCMP", "T_DRAWINGITR");
//
// A 2024 document reaches its current revision (a revision its current
// iteration) through the link row flagged current. Where some document has
// two such links (within one snapshot, for snapshot rows), the lowest role-B
// id counts; otherwise the flag is joined directly.
//
// Table and column names pass CSqlIdentifier before they reach a statement;
// the new internal name is written as a quoted literal. Nothing is caught: a
// refused statement throws the platform's exception and the caller's
// transaction stays uncommitted.
#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CUpgradeDatabase2024;

class CUpgradeDatabaseDocument2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;

    CUpgradeDatabaseDocument2024(LayerPtr layer, ConnectionPtr connection, std::string dbName, std::string dbUser);
    virtual ~CUpgradeDatabaseDocument2024();
    CUpgradeDatabaseDocument2024(const CUpgradeDatabaseDocument2024&) = delete;
    CUpgradeDatabaseDocument2024& operator=(const CUpgradeDatabaseDocument2024&) = delete;

    // Current rows: one row per 2024 document (its current revision's number
    // and current iteration's file size), per document-to-revision link, or
    // per pair of links down to an iteration. The five tables are the
    // family's 2024 tables, unqualified; a missing middle table is created
    // first.
    virtual void CreateDocumentMiddleTable(const std::string& middleTable);
    virtual void InsertDocumentMiddleTable(const std::string& middleTable, const std::string& toClass,
                                           const std::string& documentTable, const std::string& docToRevTable,
                                           const std::string& revisionTable, const std::string& revToItrTable,
                                           const std::string& iterationTable);
    virtual void CreateRevisionMiddleTable(const std::string& middleTable);
    virtual void InsertRevisionMiddleTable(const std::string& middleTable, const std::string& toClass,
                                           const std::string& documentTable, const std::string& docToRevTable,
                                           const std::string& revisionTable, const std::string& revToItrTable,
                                           const std::string& iterationTable);
    virtual void CreateIterationMiddleTable(const std::string& middleTable);
    virtual void InsertIterationMiddleTable(const std::string& middleTable, const std::string& toClass,
                                            const std::string& documentTable, const std::string& docToRevTable,
                                            const std::string& revisionTable, const std::string& revToItrTable,
                                            const std::string& iterationTable);

    // Snapshot rows: the same over the family's history tables, rows joined
    // only within one snapshot, and only the snapshots that the snapshot
    // class's middle table (unqualified, alias u) maps to a new object.
    virtual void CreateHDocumentMiddleTable(const std::string& middleTable);
    virtual void InsertHDocumentMiddleTableWithSnap(const std::string& middleTable, const std::string& toClass,
                                                    const std::string& documentTable, const std::string& docToRevTable,
                                                    const std::string& revisionTable, const std::string& revToItrTable,
                                                    const std::string& iterationTable,
                                                    const std::string& snapshotMiddleTable);
    virtual void CreateHRevisionMiddleTable(const std::string& middleTable);
    virtual void InsertHRevisionMiddleTableWithSnap(const std::string& middleTable, const std::string& toClass,
                                                    const std::string& documentTable, const std::string& docToRevTable,
                                                    const std::string& revisionTable, const std::string& revToItrTable,
                                                    const std::string& iterationTable,
                                                    const std::string& snapshotMiddleTable);
    virtual void CreateHIterationMiddleTable(const std::string& middleTable);
    virtual void InsertHIterationMiddleTableWithSnap(const std::string& middleTable, const std::string& toClass,
                                                     const std::string& documentTable,
                                                     const std::string& docToRevTable,
                                                     const std::string& revisionTable,
                                                     const std::string& revToItrTable,
                                                     const std::string& iterationTable,
                                                     const std::string& snapshotMiddleTable);

    // New-model rows: every file that an iteration-to-file link names takes
    // the iteration's file type and number; every redline file under a
    // document is named document name (less a closing "." + file type) +
    // "-" + its creator + ".red", of file type "red". The H forms pair rows
    // of one snapshot only.
    virtual void UpdateFileType(const std::string& fileTable, const std::string& iterationTable,
                                const std::string& itrToFileTable);
    virtual void UpdateHFileType(const std::string& fileTable, const std::string& iterationTable,
                                 const std::string& itrToFileTable);
    virtual void UpdateRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                   const std::string& revToItrTable, const std::string& docToRevTable,
                                   const std::string& documentTable);
    virtual void UpdateHRedlineFile(const std::string& redlineTable, const std::string& itrToFileTable,
                                    const std::string& revToItrTable, const std::string& docToRevTable,
                                    const std::string& documentTable);

    // The literal the database stores a boolean as ("1" true on SQL Server,
    // "-1" elsewhere; "0" false), as the general SQL layer writes it.
    virtual std::string GetBoolSqlValue(bool value);
    // A revision's release date and description: an older revision's
    // iteration's, the current revision's only when its document is released.
    virtual std::string GetReleaseDatetimeSql();
    virtual std::string GetReleaseDescriptionSql() = 0;
    // The releaser: the person named by the iteration's last modifier.
    virtual std::string GetReleaserSql();

    // Whether some role-A object has more than one link flagged current in
    // the (qualified) 2024 link table; the H forms within one snapshot.
    bool QueryDuplicateRevisions(const std::string& linkTable);
    bool QueryDuplicateIterations(const std::string& linkTable);
    bool QueryHDuplicateRevisions(const std::string& linkTable);
    bool QueryHDuplicateIterations(const std::string& linkTable);

protected:
    // The text that stands for "no revision number" in a NOT NULL column.
    virtual std::string GetEmptyTextSql();

    // Column type words of a dialect.
    struct ColumnWords {
        const char* oldId;    // 2024 object and class ids
        const char* newId;    // new object ids and sizes
        const char* text;     // followed by "(length)"
        const char* flag;
        const char* time;
        const char* ending;   // after the closing parenthesis
    };
    virtual const ColumnWords& GetColumnWords() = 0;
    // The statements of the updates in the dialect's form (snapshot rows with
    // `snapshot`), built on the join conditions below.
    virtual std::string FileTypeUpdateSql(const std::string& fileTable, const std::string& iterationTable,
                                          const std::string& itrToFileTable, bool snapshot) = 0;
    virtual std::string RedlineUpdateSql(const std::string& redlineTable, const std::string& itrToFileTable,
                                         const std::string& revToItrTable, const std::string& docToRevTable,
                                         const std::string& documentTable, bool snapshot) = 0;
    // The release-date and release-description frame around a value of the
    // revision's iteration: an older revision's always, the current
    // revision's when its document is released, else NULL.
    std::string ReleaseCase(const std::string& value);

    // The join conditions of the updates, one per pair of neighbouring
    // tables: f to itrToFile, itrToFile to itr; and f to itrToFile,
    // itrToFile to revToItr, revToItr to docToRev, docToRev to doc. For
    // snapshot rows each pair also shares its snapshot.
    static std::vector<std::string> FileTypeJoin(bool snapshot);
    static std::vector<std::string> RedlineFileJoin(bool snapshot);
    // The conditions joined by " AND ".
    static std::string AllOf(const std::vector<std::string>& conditions);


private:
    enum class Layout { Document, Revision, Iteration };
    // CREATE TABLE of a middle table; a current one also gets its index
    // "IDX_" + table over (source_object_id, source_class_id).
    void CreateMiddleTable(const std::string& table, Layout layout, bool snapshot);
    // Runs one statement on the connection.
    void Execute(const std::string& sql);

    // What the six inserts share: the five qualified table names.
    struct Family {
        std::string document, docToRev, revision, revToItr, iteration;
    };
    Family Qualify(const std::string& documentTable, const std::string& docToRevTable,
                   const std::string& revisionTable, const std::string& revToItrTable,
                   const std::string& iterationTable);
    std::string QualifiedPersons();
    // The rows of `from` that meet `condition`; 0 when the query gives none.
    int64_t CountRows(const std::string& from, const std::string& condition);
    // The "infomsg" record of a mended value, when count is above 0.
    static void ReportFallback(const char* function, int64_t count, const std::string& what,
                               const std::string& middleTable);
    bool HasDuplicates(const std::string& sql);

    // The bodies of the current and snapshot inserts, which differ in their
    // joins and snapshot columns only.
    void InsertDocuments(const std::string& middleTable, const std::string& toClass, const Family& family,
                         const std::string* snapshotMiddleTable, const char* function);
    void InsertRevisions(const std::string& middleTable, const std::string& toClass, const Family& family,
                         const std::string* snapshotMiddleTable, const char* function);
    void InsertIterations(const std::string& middleTable, const std::string& toClass, const Family& family,
                          const std::string* snapshotMiddleTable);

    LayerPtr m_layer;
    ConnectionPtr m_connection;
    std::string m_dbName;
    std::string m_dbUser;
};
