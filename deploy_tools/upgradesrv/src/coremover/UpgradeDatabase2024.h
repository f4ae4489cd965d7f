#pragma once
// The migration SQL layer: every statement the data migration runs, written
// for the installation's database type. The base class builds the statements
// that are the same everywhere on top of the operations that differ per
// database, which the dialect classes give. Objects carry no state; make them
// with CUpgradeDatabase2024Factory.
//
// History: the plain H fills enter into "U_" + name the objects that only a
// history table names (marked with from_history_flag); the snapshot fills map
// the history rows of one snapshot-owner class into "UH_" + name, and do
// nothing while that class has no middle table; the H copies copy the rows
// that "UH_" + name maps into the new history table.
//
// Names of tables, columns, sequences and indexes are pasted into statements
// unquoted and in the letter case given, after a check of their plain form
// (CSqlIdentifier); the 2024 database's name and user are quoted when they are
// not plain. Values are bound, quoted, or checked as numbers.
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

class CDBConnection;
enum DBType : int32_t;
class CJsonObject;
class CMetaClass2024;

class CUpgradeDatabase2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    // One record per property entry of a mapping file, in the file's order.
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;
    using MetaClassPtr = std::shared_ptr<CMetaClass2024>;

    CUpgradeDatabase2024() = default;
    CUpgradeDatabase2024(const CUpgradeDatabase2024&) = default;
    CUpgradeDatabase2024(CUpgradeDatabase2024&&) = default;
    CUpgradeDatabase2024& operator=(const CUpgradeDatabase2024&) = default;
    CUpgradeDatabase2024& operator=(CUpgradeDatabase2024&&) = default;

    // Middle-table and sequence names: "U_", "UH_" and "seq_id_" + name.
    static std::string GetMiddleTableName(const std::string& name);
    static std::string GetMiddleHTableName(const std::string& name);
    static std::string GetSequenceName(const std::string& name);
    // A text literal: prefix ("N'" or "'") + the text with every quote doubled + "'".
    static std::string TextLiteral(const char* prefix, const std::string& text);

    // ExistTable of "U_" + name.
    bool ExistMiddleTableByName(const ConnectionPtr& connection, const std::string& name);

    // Property type tests: a fixed list of built-in type names first, then the
    // installation's configured types by the built-in type they are based on.
    bool IsBoolProperty(const ConnectionPtr& connection, const std::string& typeName);
    bool IsNumericProperty(const ConnectionPtr& connection, const std::string& typeName);
    bool IsStringProperty(const ConnectionPtr& connection, const std::string& typeName);

    // The property items of a copy after its identity columns: each item's
    // new column ("to_field", checked) to `columns` and its expression, read
    // through the 2024 table's alias "f" (GeneratePropertySQL), to
    // `selectList`, each after a comma.
    void AppendProperties(const ConnectionPtr& connection, const PropertyList& properties, std::string& columns,
                          std::string& selectList);

    // The 43 operations, in this order.
    virtual bool ExistTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual int64_t QueryCount(const ConnectionPtr& connection, const std::string& table);
    virtual int64_t QueryCountByWhereSql(const ConnectionPtr& connection, const std::string& table,
                                         const std::string& whereSql);
    virtual int64_t QueryFieldMaxValue(const ConnectionPtr& connection, const std::string& table,
                                       const std::string& column);
    virtual void CreateClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void CreateFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void InsertClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                        const std::string& dbUser, const std::string& fromTable,
                                        const std::string& toClass, const std::string& middleTable);
    virtual void InsertFileClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                            const std::string& dbUser, const std::string& fromTable,
                                            const std::string& toClass, const std::string& middleTable);
    virtual void InsertClassMiddleTableWithWhereSql(const ConnectionPtr& connection, bool keepId,
                                                    const std::string& dbName, const std::string& dbUser,
                                                    const std::string& fromTable, const std::string& toClass,
                                                    const std::string& middleTable, const std::string& whereSql);
    virtual void UpgradeClass(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                              const std::string& fromTable, const std::string& toTable,
                              const std::string& middleTable, bool ignoreSameId, const PropertyList& properties);
    virtual std::string GeneratePropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                            const std::shared_ptr<CJsonObject>& property) = 0;
    virtual void CreateLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void InsertLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                       const std::string& dbName, const std::string& dbUser,
                                       const std::string& fromLinkTable, const std::string& toLink,
                                       const std::string& roleAMiddleTable, const std::string& roleBMiddleTable,
                                       const std::string& linkMiddleTable);
    virtual void InsertLinkMiddleTableWithWhereSql(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                                   const std::string& dbName, const std::string& dbUser,
                                                   const std::string& fromLinkTable, const std::string& toLink,
                                                   const std::string& roleAMiddleTable,
                                                   const std::string& roleBMiddleTable,
                                                   const std::string& linkMiddleTable, const std::string& whereSql);
    virtual void InsertLinkMiddleTableForZeroRoleA(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                                   const std::string& dbName, const std::string& dbUser,
                                                   const std::string& fromLinkTable, const std::string& toLink,
                                                   const std::string& zeroRoleAClass, int32_t roleAClassId,
                                                   const std::string& roleBMiddleTable,
                                                   const std::string& linkMiddleTable);
    virtual void InsertLinkMiddleTableWithoutDestLink(const ConnectionPtr& connection, bool roleReverse,
                                                      const std::string& dbName, const std::string& dbUser,
                                                      const std::string& fromLinkTable,
                                                      const std::string& roleAMiddleTable,
                                                      const std::string& roleBMiddleTable,
                                                      const std::string& linkMiddleTable);
    virtual void UpgradeLink(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                             const std::string& fromLinkTable, const std::string& toLinkTable,
                             const std::string& linkMiddleTable, const PropertyList& properties);
    virtual void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                          const std::string& personTable) = 0;
    virtual void ResetSequence(const ConnectionPtr& connection, const std::string& sequence, int64_t value) = 0;
    virtual std::string GetBoolLiteral(const std::string& text) = 0;
    virtual void UpgradeFile(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                             const std::string& fromTable, const std::string& toTable,
                             const std::string& middleTable, const PropertyList& properties);
    virtual std::string GetQualifiedTableName(const std::string& dbName, const std::string& dbUser,
                                              const std::string& table) = 0;
    virtual std::string GetSequenceNextValueSql(const std::string& sequence) = 0;
    virtual void CreateIndex(const ConnectionPtr& connection, const std::string& table, const std::string& indexName,
                             const std::string& columns) = 0;
    virtual void InsertHClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                         const std::string& dbUser, const std::string& fromTable,
                                         const std::string& fromHTable, uint32_t classId,
                                         const std::string& toClass, const std::string& middleTable);
    virtual void InsertHFileClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                             const std::string& dbUser, const std::string& fromTable,
                                             const std::string& fromHTable, const std::string& toClass,
                                             const std::string& middleTable);
    virtual std::string GetInsertCreateTableSql(const std::string& columns, const std::string& selectSql,
                                                const std::string& source, const std::string& targetTable);
    virtual void InsertHClassMiddleTableWithSnap(const ConnectionPtr& connection, bool keepId,
                                                 const std::string& dbName, const std::string& dbUser,
                                                 const std::string& fromTable, const std::string& fromHTable,
                                                 uint32_t classId, const std::string& toClass,
                                                 const std::string& middleTable, const std::string& hMiddleTable,
                                                 const MetaClassPtr& snapshotClass);
    virtual void UpgradeHClass(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                               const std::string& fromHTable, const std::string& toHTable,
                               const std::string& hMiddleTable, const PropertyList& properties);
    virtual void InsertHLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                        const std::string& dbName, const std::string& dbUser,
                                        const std::string& fromLinkTable, const std::string& fromHLinkTable,
                                        const std::string& toLink, const std::string& roleAMiddleTable,
                                        const std::string& roleBMiddleTable, const std::string& linkMiddleTable);
    virtual void InsertHLinkMiddleTableWithSnap(const ConnectionPtr& connection, bool keepId, bool roleReverse,
                                                const std::string& dbName, const std::string& dbUser,
                                                const std::string& fromLinkTable, const std::string& fromHLinkTable,
                                                const std::string& toLink, const std::string& roleAMiddleTable,
                                                const std::string& roleBMiddleTable,
                                                const std::string& linkMiddleTable,
                                                const std::string& hLinkMiddleTable,
                                                const MetaClassPtr& snapshotClass);
    virtual void UpgradeHLink(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                              const std::string& fromHLinkTable, const std::string& toHLinkTable,
                              const std::string& hLinkMiddleTable, const MetaClassPtr& roleAClass,
                              const MetaClassPtr& roleBClass, const PropertyList& properties);
    virtual void UpgradeHFile(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                              const std::string& fromHTable, const std::string& toHTable,
                              const std::string& hMiddleTable, const PropertyList& properties);
    virtual std::string GetDistinctClassSql(const ConnectionPtr& connection, const std::string& source,
                                            const std::string& middleTable, uint32_t classId);
    virtual std::string GetDistinctFileClassSql(const ConnectionPtr& connection, const std::string& source,
                                                const std::string& middleTable);
    virtual std::string GetDistinctLinkSql(const ConnectionPtr& connection, const std::string& source,
                                           const std::string& middleTable);
    virtual void CreateHClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void CreateHLinkMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void GetDistinctClassIDs(const ConnectionPtr& connection, const std::string& dbName,
                                     const std::string& dbUser, const std::string& fromTable,
                                     const std::string& column, std::vector<uint32_t>& classIds);
    virtual std::string GetFileTypeSql(const std::string& alias) = 0;
    virtual void CreateHFileClassMiddleTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual void InsertHFileClassMiddleTableWithSnap(const ConnectionPtr& connection, bool keepId,
                                                     const std::string& dbName, const std::string& dbUser,
                                                     const std::string& fromTable, const std::string& fromHTable,
                                                     const std::string& toClass, const std::string& middleTable,
                                                     const std::string& hMiddleTable,
                                                     const MetaClassPtr& snapshotClass);
    virtual std::string QueryFirstInternalName(const ConnectionPtr& connection, const std::string& table) = 0;

    // The data migrator's first fill of a class, inside the transaction it
    // holds open: CreateClassMiddleTable, then InsertClassMiddleTable. A
    // dialect may give the table its key and index after the rows, as long as
    // the table ends as those two leave it; outside an open transaction a
    // refused key would leave the table without one.
    virtual void CreateAndFillClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                                               const std::string& dbUser, const std::string& fromTable,
                                               const std::string& toClass, const std::string& middleTable);

    // Under kept ids (source tables qualified), moves the sequence above the largest
    // obj_id of the whole 2024 table, so that it never hands out a kept id.
    void RebaseKeptIds(const ConnectionPtr& connection, bool keepId, const std::string& source,
                       const std::string& sequence);

    // Under kept ids, moves the sequence above the largest obj_id of the
    // history table when that lies above the current table's.
    void RebaseHistoryIds(const ConnectionPtr& connection, bool keepId, const std::string& currentSource,
                          const std::string& historySource, const std::string& sequence);

protected:
    // Objects live in the factory's shared pointers, which destroy the dialect
    // object; a bare base pointer can never delete one.
    ~CUpgradeDatabase2024() = default;

    // The six kinds of middle table and the column types a dialect gives them.
    enum class MiddleTableKind { Class, FileClass, Link, HClass, HFileClass, HLink };
    struct ColumnTypes {
        const char* sourceId;      // 2024 ids
        const char* name;          // internal names
        const char* newId;         // new object ids
        const char* compressFlag;
        const char* fileType;
        const char* vault;
        const char* path;
        const char* virtualDisk;
        const char* fileName;
        const char* historyFlag;   // type and default of from_history_flag
    };
    // "CREATE TABLE " + table + "(" + columns + ", primary key(" + key + "))";
    // without the key, "CREATE TABLE " + table + "(" + columns + ")".
    static std::string BuildCreateMiddleTableSql(const std::string& table, MiddleTableKind kind,
                                                 const ColumnTypes& types, bool withKey = true);
    // The primary key's columns of a kind, separated by a comma and a blank.
    static const char* MiddleTableKey(MiddleTableKind kind);
    // Runs the CREATE TABLE and then CreateIndex("IDX_" + table) through the
    // object's own interface.
    void CreateMiddleTable(const ConnectionPtr& connection, const std::string& table, MiddleTableKind kind,
                           const ColumnTypes& types);
    // What a table that BuildCreateMiddleTableSql made without its key lacks:
    // "ALTER TABLE " + table + " ADD primary key(" + key + ")", then
    // CreateIndex("IDX_" + table) through the object's own interface.
    void AddMiddleTableKeys(const ConnectionPtr& connection, const std::string& table, MiddleTableKind kind);
    // The column list every middle-table index covers.
    static const char* const kMiddleIndexColumns;

    // Pieces the dialects share. "$true" and "$false" give the numbers the
    // database type stores booleans as (CDatabaseMgr::GetStoredBool, which the
    // platform's persistence writes too), any other text comes back as it is.
    static std::string BoolLiteral(const std::string& text, DBType type);
    // Runs "CREATE INDEX " + index + " ON " + table + "(" + columns + ")" + suffix.
    static void RunCreateIndex(const ConnectionPtr& connection, const std::string& table,
                               const std::string& indexName, const std::string& columns, const char* suffix);
    // Runs the statements in turn through one statement object.
    static void ExecuteInTurn(const ConnectionPtr& connection, const std::vector<std::string>& statements);
    // Runs a catalogue query with the one name bound to its "?"; true when it
    // gives at least one row.
    static bool QueryHasRows(const ConnectionPtr& connection, const std::string& sql, const std::string& label,
                             const std::string& name);
    // Column 0 of the first row as text; empty text when the query gives no row.
    static std::string QueryFirstText(const ConnectionPtr& connection, const std::string& sql);
    // Draws one value with nextValueQuery; when value is at or above it, runs the
    // re-base statements after it, on the same statement object.
    static void RebaseSequence(const ConnectionPtr& connection, const std::string& nextValueQuery, int64_t value,
                               const std::vector<std::string>& rebase);

    // What GeneratePropertySQL writes differently per database.
    struct PropertySqlForm {
        const char* textPrefix;  // opens a text literal: "N'" or "'"
        bool castNone;           // "none" casts between text-like and numeric types
        const char* function;    // the operation named in the error record
    };
    // The expression of one completed property item of a mapping file, read
    // through `alias` (the 2024 table) and "m" (the middle table). Mapping-file
    // values that stand unquoted must be numbers (or NULL) and names plain
    // identifiers; anything else ends with an error record and 0xA4C00001.
    // An unknown "conversion_method" ends with 0xA4C00002.
    std::string BuildPropertySQL(const ConnectionPtr& connection, const std::string& alias,
                                 const std::shared_ptr<CJsonObject>& property, const PropertySqlForm& form);

    // Runs after every middle-table fill, before the copy that joins the
    // table: what the dialect needs for the join to be planned for the rows
    // just written. Nothing by default.
    virtual void RefreshMiddleTableStatistics(const ConnectionPtr& connection, const std::string& middleTable);

    // "U_" + the snapshot owner's 2024 internal name, checked; given no class,
    // an error record and 0xA4C00001 under `function`.
    static std::string HistoryOwnerMiddleTable(const MetaClassPtr& owner, const char* function);

    // The class middle-table fill; whereSql, when given, follows the 2024
    // table. With addKeys the table was made without its key, which
    // AddMiddleTableKeys gives it after the rows and before the statistics.
    void FillClassMiddleTable(const ConnectionPtr& connection, bool keepId, const std::string& dbName,
                              const std::string& dbUser, const std::string& fromTable, const std::string& toClass,
                              const std::string& middleTable, const std::string* whereSql, bool addKeys = false);

private:
    // INSERT INTO toTable(identity..., to_field...) SELECT m.identity..., the
    // property expressions FROM the 2024 table f joined to the middle table m.
    void CopyThroughMiddleTable(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                                const std::string& fromTable, const std::string& toTable,
                                const std::string& middleTable, std::initializer_list<const char*> identity,
                                bool ignoreSameId, const PropertyList& properties);
    // INSERT INTO toHTable(identity, to_field...) SELECT identityValues, the
    // property expressions FROM source (the 2024 history rows, alias f)
    // joined to the history middle table m on `join`.
    void CopyHistoryThroughMiddleTable(const ConnectionPtr& connection, const std::string& source,
                                       const std::string& toHTable, const std::string& hMiddleTable,
                                       const std::string& identity, const std::string& identityValues,
                                       const std::string& join, const PropertyList& properties);
    // The links without a role-A object of one 2024 class, and the new class
    // they are given as role A (object id 0).
    struct ZeroRoleA {
        const std::string& toClass;
        int32_t classId;
    };
    // One link middle-table fill: the 2024 link rows (restricted by whereSql
    // when given) whose ends the role middle tables record, or, with
    // zeroRoleA, whose role-B end the role-B table records; rows recorded
    // already are passed over. Without toLink the rows keep their 2024 ids
    // under the internal name "none" and no sequence is used.
    void FillLinkMiddleTable(const ConnectionPtr& connection, bool keepId, bool roleReverse, const std::string& dbName,
                             const std::string& dbUser, const std::string& fromLinkTable, const std::string* toLink,
                             const std::string& roleAMiddleTable, const std::string& roleBMiddleTable,
                             const std::string& linkMiddleTable, const std::string* whereSql,
                             const ZeroRoleA* zeroRoleA);
};
