#pragma once
// The SQL layer of the code-data step: every statement the step runs on the
// target database that differs between the databases, written by one dialect
// class per database type (CUpgradeCodeSQLServer2024, CUpgradeCodeOracle2024,
// CUpgradeCodePG2024). The step makes one object per run
// (CUpgradeCodeDataStrategy2024::CreateUpgradeDatabase); its only state is the
// cache of column types by property type that GetFieldType fills.
//
//   auto db = strategy.CreateUpgradeDatabase(DBTYPE_POSTGRESQL);
//   db->CreateCodeMiddleTable(target, dbName, dbUser, "code2_code", "code_material", "u_material", classId);
//   db->InsertCodeTableData(target, dbName, dbUser, "code2_code", "t_code_material", "u_material", classId, items);
//
// The 2024 tables are named by GetQualifiedTableName in every statement. Names
// placed as identifiers (tables, columns, sequences, the alias) must be plain
// (CSqlIdentifier): any other name ends the operation with an "errormsg"
// record and CKELException 0xA4C00001 before a statement runs. Values between
// single quotes have their quotes doubled; mapping-file values that stand
// unquoted must be numbers or NULL. The layer's own failure records name the
// dialect's operation and the dialect's source file and line that called the
// shared body. A refused statement throws the platform's
// CKELException with the driver's text; nothing here opens or ends a
// transaction.
#include <cstdint>
#include <map>
#include <memory>
#include <source_location>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

class CDBConnection;
class CJsonObject;
class CMetaProperty;

class CUpgradeCodeDatabase2024 {
public:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    // The completed property items of a mapping file, in the file's order.
    using PropertyList = std::vector<std::shared_ptr<CJsonObject>>;
    // Column descriptions {"to_class_column", "to_class_type", "to_class_default"} by table.
    using ColumnMap = std::map<std::string, std::vector<std::shared_ptr<CJsonObject>>>;
    // Lower-case property name -> property of a class (CMetaDictionary::GetTableFieldDict).
    using FieldDict = std::unordered_map<std::string, std::shared_ptr<CMetaProperty>>;

    // The 15 operations, in this order.
    // True when the connected user owns a table of that name.
    virtual bool ExistTable(const ConnectionPtr& connection, const std::string& tableName) = 0;
    virtual int64_t QueryCount(const ConnectionPtr& connection, const std::string& table);
    // The catalogue query of a table's columns (not run); the table is
    // written as a text literal, the owner too.
    virtual std::string GenerateQueryColumnSQL(const std::string& owner, const std::string& table) = 0;
    // The statements that add the described columns (not run), tables in key
    // order; a table without columns gives none.
    virtual std::vector<std::string> GenerateAddColumnSQL(const ColumnMap& columns) = 0;
    // Creates the middle table of a 2024 table (one row per 2024 row: its key,
    // for the request classes its class id, the new class name and a new id of
    // "seq_id_" + class) and indexes it.
    virtual void CreateObjectMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                         const std::string& dbUser, const std::string& fromTable,
                                         const std::string& toClass, const std::string& middleTable) = 0;
    // The same for a code table, keyed by "db_id"; every 2024 row gets one,
    // whatever its class id.
    virtual void CreateCodeMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                       const std::string& dbUser, const std::string& fromTable,
                                       const std::string& toClass, const std::string& middleTable,
                                       int32_t& classId) = 0;
    // The lists of CreateCodeTable and AddCodeTableColumns: each name is
    // lower-cased in place; names the field dictionary lacks give no column.
    virtual void CreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                                 std::vector<std::string>& propertyNames, const FieldDict& fields) = 0;
    virtual void AddCodeTableColumns(const ConnectionPtr& connection, const std::string& className,
                                     std::vector<std::string>& propertyNames, const FieldDict& fields) = 0;
    // Copies the rows of the class id from the 2024 code table through the
    // middle table: new id and class name, and each item's "to_field" from
    // its converted 2024 value.
    virtual void InsertCodeTableData(const ConnectionPtr& connection, const std::string& dbName,
                                     const std::string& dbUser, const std::string& fromTable,
                                     const std::string& toTable, const std::string& middleTable, int32_t& classId,
                                     const PropertyList& properties) = 0;
    // The same for a request table, joined on its key, every row.
    virtual void InsertObjectData(const ConnectionPtr& connection, const std::string& dbName,
                                  const std::string& dbUser, const std::string& fromTable,
                                  const std::string& toTable, const std::string& middleTable,
                                  const PropertyList& properties) = 0;
    // Copies the 2024 request-to-item links ("t_mdmrequestlink" for
    // "code_request_to_item", else "t_mdmchangerequestlink") into "t_" + link
    // whose two ends have middle rows.
    virtual void InsertRequestLink(const ConnectionPtr& connection, const std::string& dbName,
                                   const std::string& dbUser, const std::string& roleAClass,
                                   const std::string& roleAMiddleTable, const std::string& roleBClass,
                                   const std::string& roleBMiddleTable, const std::string& link) = 0;
    // The column type of a property type from the installation's property-type
    // map (cfg/database/property_type_map/<database>.json below the root);
    // "varchar(128)" for a type it does not serve.
    virtual std::string GetFieldType(const std::string& propertyType) = 0;
    // The expression converting a 2024 value to the property type.
    virtual std::string GenerateConvertValueSQL(const std::string& propertyType, const std::string& expression) = 0;
    virtual std::string GetQualifiedTableName(const std::string& dbName, const std::string& dbUser,
                                              const std::string& table) = 0;
    virtual void UpdateCreatorAndModifier(const ConnectionPtr& connection, const std::string& table,
                                          const std::string& personTable) = 0;

    // The built-in string-like types, and the installation's configured types
    // based on "string".
    bool IsStringProperty(const ConnectionPtr& connection, const std::string& typeName);

protected:
    CUpgradeCodeDatabase2024() = default;
    CUpgradeCodeDatabase2024(const CUpgradeCodeDatabase2024&) = default;
    CUpgradeCodeDatabase2024& operator=(const CUpgradeCodeDatabase2024&) = default;
    // Objects live in the factory's shared pointers, which destroy the dialect
    // object; a bare base pointer can never delete one.
    ~CUpgradeCodeDatabase2024() = default;

    // What the statements write differently per database.
    struct DialectForm {
        const char* caseOpening;   // of GenerateFromTableSQL: "CASE " or " CASE "
        const char* function;      // GenerateFromTableSQL as the error record names it
        const char* requestKey;    // the request tables' key column
        const char* keySeparator;  // after the key of a middle table's select list: "," or ", "
        const char* textPrefix;    // opens the class-name literal of a middle table: "'" or "N'"
        const char* nextBefore;    // the next value of a sequence: nextBefore + name + nextAfter
        const char* nextAfter;
        bool createTableAs;        // middle tables by CREATE TABLE ... as SELECT, not SELECT ... INTO
        const char* indexSuffix;   // after the index's column list
        bool enumIndexOnObjectId;  // the "enum_code_segment" middle table indexed on object_id
    };

    // Each shared body below reports a failure at `where`: by default the
    // dialect's line that called it.

    // The expression of one property item, read through `alias` (the 2024 table).
    std::string BuildFromTableSQL(const ConnectionPtr& connection, const std::string& alias,
                                  const std::shared_ptr<CJsonObject>& property, const DialectForm& form,
                                  const std::source_location& where = std::source_location::current());
    // The next value of "seq_id_" + name, checked.
    static std::string NextValue(const std::string& name, const DialectForm& form);
    // The middle table of a 2024 table and its index; with objectKeys the keys
    // of CreateObjectMiddleTable, else those of CreateCodeMiddleTable.
    void BuildMiddleTable(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                          const std::string& fromTable, const std::string& toClass, const std::string& middleTable,
                          bool objectKeys, const DialectForm& form);
    // INSERT INTO toTable(object_id,internal_name,to_field...) SELECT
    // m.object_id,m.internal_name,expressions... FROM the 2024 table f INNER
    // JOIN middle m ON join + condition.
    void InsertThroughMiddleTable(const ConnectionPtr& connection, const std::string& dbName,
                                  const std::string& dbUser, const std::string& fromTable, const std::string& toTable,
                                  const std::string& middleTable, const std::string& join,
                                  const std::string& condition, const PropertyList& properties,
                                  const DialectForm& form,
                                  const std::source_location& where = std::source_location::current());
    // The request link copy; `idEnd` follows the new id, `roleBEnd` the
    // role-B name, before the 2024 columns.
    void InsertLink(const ConnectionPtr& connection, const std::string& dbName, const std::string& dbUser,
                    const std::string& roleAClass, const std::string& roleAMiddleTable,
                    const std::string& roleBClass, const std::string& roleBMiddleTable, const std::string& link,
                    const DialectForm& form, const char* idEnd, const char* roleBEnd);

    // The columns of a code table that the field dictionary knows, each as
    // `prefix` + name + " " + type, names lower-cased in place.
    std::vector<std::string> CodeTableColumns(std::vector<std::string>& propertyNames, const FieldDict& fields,
                                              const char* prefix);
    // "CREATE TABLE t_" + class + "(" + columns + ")" + end.
    void RunCreateCodeTable(const ConnectionPtr& connection, const std::string& className,
                            std::vector<std::string>& propertyNames, const FieldDict& fields, const char* end);
    // The column texts of one table's descriptions (name, type, default), and
    // whether each has a default; `function` is the dialect's
    // GenerateAddColumnSQL.
    static std::vector<std::pair<std::string, bool>> DescribedColumns(
        const std::string& table, const std::vector<std::shared_ptr<CJsonObject>>& columns, const char* function,
        const std::source_location& where = std::source_location::current());
    // One row of a dialect's conversion table: the expression becomes
    // before + expression + after for the property type.
    struct Conversion {
        const char* propertyType;
        const char* before;
        const char* after;
    };
    // The expression converted by the row of its type (compared byte for
    // byte), or as it is for a type the table does not hold.
    static std::string ConvertByTable(const std::vector<Conversion>& table, const std::string& propertyType,
                                      const std::string& expression);
    // GetFieldType from the map file of that name, through the cache;
    // `function` names the operation in an error record.
    std::string FieldTypeFromMap(const char* fileName, const std::string& propertyType, const char* function,
                                 const std::source_location& where = std::source_location::current());

private:
    // Property type -> column type text; filled by FieldTypeFromMap, never cleared.
    std::map<std::string, std::string> m_fieldTypes;
};
