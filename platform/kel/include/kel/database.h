#pragma once
// Database access of the platform layer: connections, statements with positional
// parameters, fully buffered record sets, variant values and transactions.
//
// Typical use:
//   CDatabaseWrapper db(connection);
//   db.InitializeSQL("select obj_id, name from t_part where obj_id > ? and name = ?");
//   db.AddOBJIDParameter("@OBJ_ID", 100);     // names only label; "?" markers bind in order
//   db.AddParameter("@NAME", std::string("bolt"));
//   CRecordsetWrapper rs(db.ExecuteSQLResult());
//   for (; !rs.IsEof(); rs.MoveNext()) { int64_t id = rs.GetInt64Field("OBJ_ID"); ... }
//
//   CTransaction tx(transaction);             // from CDBConnection::GetTransaction
//   tx.BeginTrans(); ...statements...; tx.CommitTrans();   // destroyed uncommitted: rolled back
//
// A refused statement throws CKELException (KELCode::DatabaseError) whose text is the
// driver's diagnostic, for example: [42P01] ERROR: relation "x" does not exist.
// So does a unit of work the database refuses to begin or to commit, and an
// outermost commit of a unit that an inner level rolled back: callers commit
// without testing a status, so none of these may read as success.
#include "kel/exception.h"

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CJsonObject;  // kel/json.h

// Database type codes.
enum DBType : int32_t {
    DBTYPE_UNKNOWN = 0,
    DBTYPE_SQLSERVER = 1,
    DBTYPE_ORACLE = 2,
    DBTYPE_POSTGRESQL = 3,
};

namespace KELDBCode {
// A connection configuration that cannot be turned into a connection.
constexpr int32_t ConnectionConfigError = static_cast<int32_t>(0xA4C000B5);
}  // namespace KELDBCode

// Type codes of a variant value.
enum DBVariantType : int32_t {
    DBVT_EMPTY = 0,
    DBVT_NULL = 1,
    DBVT_I2 = 2,
    DBVT_I4 = 3,
    DBVT_R4 = 4,
    DBVT_R8 = 5,
    DBVT_DATE = 7,  // the date number in dblVal
    DBVT_BSTR = 8,  // UTF-8 text in strVal
    DBVT_BOOL = 11,
    DBVT_UI4 = 19,
    DBVT_I8 = 20,
    DBVT_BINARY = 0x2011,  // bytes in strVal
};

// One value of a record set, or one bound parameter.
// Dates are the platform's date number of kel/date.h (days since 1899-12-30 00:00,
// the time of day as the fraction, whole milliseconds).
struct DBVariantValue {
    int32_t vt = DBVT_NULL;
    bool boolVal = false;
    int64_t intVal = 0;   // I2, I4, I8, UI4
    double dblVal = 0.0;  // R4, R8, DATE
    std::string strVal;   // BSTR, BINARY

    DBVariantValue() = default;
    DBVariantValue(std::nullptr_t) {}
    DBVariantValue(bool v) : vt(DBVT_BOOL), boolVal(v) {}
    DBVariantValue(int32_t v) : vt(DBVT_I4), intVal(v) {}
    DBVariantValue(int64_t v) : vt(DBVT_I8), intVal(v) {}
    DBVariantValue(double v) : vt(DBVT_R8), dblVal(v) {}
    DBVariantValue(const char* v) : vt(v ? DBVT_BSTR : DBVT_NULL), strVal(v ? v : "") {}
    DBVariantValue(std::string v) : vt(DBVT_BSTR), strVal(std::move(v)) {}
    static DBVariantValue Date(double dateNumber);
    static DBVariantValue Binary(std::string bytes);

    bool IsNull() const { return vt == DBVT_NULL || vt == DBVT_EMPTY; }
    bool operator==(const DBVariantValue& other) const;
    bool operator!=(const DBVariantValue& other) const { return !(*this == other); }
};

// A bound parameter: its label and value (text, 32/64-bit integer or date).
struct DBParameter {
    std::string name;
    DBVariantValue value;
    bool operator==(const DBParameter& o) const { return name == o.name && value == o.value; }
};

class CDBVariantHelper {
public:
    // Reads text as a value of the given type (DBVT_BOOL = 11 reads "true"/"false",
    // "1"/"0", "-1", "yes"/"no", "t"/"f", "y"/"n", "on"/"off", "$true"/"$false",
    // without regard to case). Text that is not of the type throws CKELException.
    static void StringToVariant(const std::string& text, int32_t vt, DBVariantValue& value);
    static void StringToVariant(const std::string& text, int32_t vt, std::shared_ptr<DBVariantValue>& value);

    // NULL gives false / "" / 0 / 0.0. A value that does not convert (a text that is no
    // number, a fraction asked for as an integer, a number out of range) throws.
    static bool VariantToBool(const DBVariantValue& value);
    static std::string VariantToString(const DBVariantValue& value);  // dates as "YYYY-MM-DD HH:MM:SS"
    static int64_t VariantToInt64(const DBVariantValue& value);
    static uint32_t VariantToUInt32(const DBVariantValue& value);
    static double VariantToDouble(const DBVariantValue& value);
    static bool VariantToBool(const std::shared_ptr<DBVariantValue>& value);
    static std::string VariantToString(const std::shared_ptr<DBVariantValue>& value);
    static int64_t VariantToInt64(const std::shared_ptr<DBVariantValue>& value);
    static uint32_t VariantToUInt32(const std::shared_ptr<DBVariantValue>& value);
    static double VariantToDouble(const std::shared_ptr<DBVariantValue>& value);

    // The date number of "YYYY-MM-DD", "YYYY-MM-DD HH:MM", "YYYY-MM-DD HH:MM:SS" with
    // optional fraction of a second, "T" in place of the blank, "/" in place of "-",
    // and an optional trailing "Z". Anything else throws CKELException.
    static double StringToDate(const std::string& text);
};

// A fully buffered result: column labels and every row.
class CDBRecordset {
public:
    CDBRecordset() = default;
    // Each row must have one value per column (else CKELException).
    CDBRecordset(std::vector<std::string> columns, std::vector<std::vector<DBVariantValue>> rows);

    size_t GetColumnCount() const { return m_columns.size(); }
    const std::string& GetColumnName(size_t index) const;
    // Index of the first column whose label equals the name without regard to ASCII case; -1 when none.
    int FindColumn(const std::string& name) const;
    int64_t GetRecordCount() const { return static_cast<int64_t>(m_rows.size()); }
    const DBVariantValue& GetValue(size_t row, size_t column) const;

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<DBVariantValue>> m_rows;
    std::map<std::string, int> m_index;  // lower-cased label -> first column
};

// A forward cursor over a record set; the first row is current after construction.
// Reads by an unknown column, an index out of range or past the last row throw CKELException.
// NULL reads as 0, "" or the date number 0.
class CRecordsetWrapper {
public:
    explicit CRecordsetWrapper(std::shared_ptr<CDBRecordset> recordset);

    int64_t GetRecordCount() const;
    bool IsEof() const;
    bool IsEmpty() const;
    void MoveNext();

    int16_t GetInt16Field(const std::string& column) const;
    int32_t GetInt32Field(const std::string& column) const;
    int64_t GetInt64Field(const std::string& column) const;
    std::string GetStringField(const std::string& column) const;
    std::shared_ptr<DBVariantValue> GetField(const std::string& column) const;
    double GetDateField(const std::string& column) const;      // the day, time of day dropped
    double GetDateTimeField(const std::string& column) const;  // day and time of day

    int16_t GetInt16FieldByIndex(size_t index) const;
    int32_t GetInt32FieldByIndex(size_t index) const;
    int64_t GetInt64FieldByIndex(size_t index) const;
    std::string GetStringFieldByIndex(size_t index) const;
    std::shared_ptr<DBVariantValue> GetFieldByIndex(size_t index) const;
    double GetDateFieldByIndex(size_t index) const;
    double GetDateTimeFieldByIndex(size_t index) const;

    const std::shared_ptr<CDBRecordset>& GetRecordset() const { return m_recordset; }

private:
    const DBVariantValue& Cell(const std::string& column) const;
    const DBVariantValue& CellAt(size_t index) const;
    std::string ColumnLabel(size_t index) const;

    std::shared_ptr<CDBRecordset> m_recordset;
    int64_t m_row = 0;
};

// Property types that the installation configures on top of the built-in ones.
struct PropertyTypeConfigItem {
    std::string name;       // the configured type's name
    std::string base_type;  // the built-in type it is based on ("string", "int64", "boolean", ...)
};

class CPropertyTypeConfig {
public:
    // The installation's setting file install/setup_info/property_types.json:
    // {"<type name>": "<base built-in type>", ...}. A missing file gives no
    // configured types; a file that is not such an object throws CKELException
    // (KELCode::JsonFormatError) naming the file.
    static std::shared_ptr<CPropertyTypeConfig> LoadFromFile(const std::string& path);

    // Adds or replaces the entry of that name.
    void AddPropertyType(const std::string& name, const std::string& baseType);
    // The entry of exactly that name (letter case counts), or an empty pointer.
    std::shared_ptr<PropertyTypeConfigItem> FindPropertyTypeConfig(const std::string& name) const;

private:
    mutable std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<PropertyTypeConfigItem>> m_items;
};

class CDBTransaction;

// An open database connection. Obtained from CDatabaseMgr::CreateConnection (ODBC), or a
// CRecordingConnection (kel/database_recording.h) in tests.
class CDBConnection : public std::enable_shared_from_this<CDBConnection> {
public:
    virtual ~CDBConnection();
    CDBConnection(const CDBConnection&) = delete;
    CDBConnection& operator=(const CDBConnection&) = delete;

    // The database kind as configured ("PostgreSQL", "SQLServer", "ORACLE", ...).
    const std::string& GetDatabaseTypeName() const { return m_typeName; }
    // The kind as a code (CDatabaseMgr::ParseDBType of the name).
    DBType GetDatabaseType() const { return m_type; }

    // The connection's transaction: the same object while anybody holds it.
    [[nodiscard]] CKELStatus GetTransaction(std::shared_ptr<CDBTransaction>& transaction);

    // When on, every statement text run on this connection is written to the log
    // ("infomsg"). Off by default.
    void SetStatementTrace(bool enable);
    bool GetStatementTrace() const;

    // The installation's configured property types; never empty.
    std::shared_ptr<CPropertyTypeConfig> GetPropertyTypeConfig() const;
    void SetPropertyTypeConfig(std::shared_ptr<CPropertyTypeConfig> config);

    // Runs a statement text (several ";"-separated statements or a "begin ... end;" block
    // pass through as one text) with the parameters bound to its "?" markers in order.
    // With wantResult, the first result that has columns is returned, fully read
    // (an empty record set when there is none); otherwise nullptr.
    std::shared_ptr<CDBRecordset> Execute(const std::string& sql, const std::vector<DBParameter>& parameters,
                                          bool wantResult);

protected:
    explicit CDBConnection(std::string databaseTypeName);

    virtual std::shared_ptr<CDBRecordset> DoExecute(const std::string& sql, const std::vector<DBParameter>& parameters,
                                                    bool wantResult) = 0;
    // Leaves autocommit: statements from now on belong to one unit of work.
    virtual void BeginWork() = 0;
    // Commits or rolls back the unit of work and returns to autocommit; throws on failure.
    virtual void EndWork(bool commit) = 0;

private:
    friend class CDBTransaction;

    std::string m_typeName;
    DBType m_type;
    mutable std::mutex m_mutex;
    bool m_trace = false;
    std::weak_ptr<CDBTransaction> m_transaction;
    std::shared_ptr<CPropertyTypeConfig> m_propertyTypes;
};

// The transaction of one connection. Begin and commit nest by depth: only the outermost
// commit makes the work durable. A rollback at any depth undoes the whole unit at once,
// and the outermost commit then throws and keeps nothing. Released while open (the last
// reference dropped), it rolls back.
class CDBTransaction {
public:
    ~CDBTransaction();
    CDBTransaction(const CDBTransaction&) = delete;
    CDBTransaction& operator=(const CDBTransaction&) = delete;

    // The outermost begin throws when the database refuses the unit of work.
    CKELStatus BeginTrans();
    // The outermost commit throws CKELException (KELCode::DatabaseError) when the
    // database refuses it or an inner level rolled back, after undoing the unit;
    // a failed status means only a commit without an open level.
    CKELStatus CommitTrans();
    CKELStatus RollbackTrans();
    int GetDepth() const;
    const std::shared_ptr<CDBConnection>& GetConnection() const { return m_connection; }

private:
    friend class CDBConnection;
    explicit CDBTransaction(std::shared_ptr<CDBConnection> connection);

    std::shared_ptr<CDBConnection> m_connection;
    mutable std::mutex m_mutex;
    int m_depth = 0;
    bool m_doomed = false;  // an inner level rolled back
};

// A guard on a connection's transaction: one level of it. Destroyed after BeginTrans
// without CommitTrans (or RollbackTrans), it rolls back.
class CTransaction {
public:
    explicit CTransaction(std::shared_ptr<CDBTransaction> transaction);
    ~CTransaction();
    CTransaction(const CTransaction&) = delete;
    CTransaction& operator=(const CTransaction&) = delete;

    // A failed status: the guard already began / did not begin. The database's
    // refusals throw as CDBTransaction's do.
    CKELStatus BeginTrans();
    CKELStatus CommitTrans();
    CKELStatus RollbackTrans();

private:
    std::shared_ptr<CDBTransaction> m_transaction;
    bool m_open = false;
};

// One statement on a connection: InitializeSQL sets the text and clears the parameters;
// each Add...Parameter binds the next "?" marker (the name is only a label).
class CDatabaseWrapper {
public:
    explicit CDatabaseWrapper(std::shared_ptr<CDBConnection> connection);

    void InitializeSQL(const std::string& sql);
    void AddParameter(const std::string& name, const std::string& value);
    void AddParameter(const std::string& name, const char* value);
    void AddParameter(const std::string& name, int32_t value);
    void AddParameter(const std::string& name, int64_t value);
    void AddOBJIDParameter(const std::string& name, int64_t value);
    void AddDateParameter(const std::string& name, double dateNumber);

    void ExecuteSQL();
    std::shared_ptr<CDBRecordset> ExecuteSQLResult();

    const std::string& GetSQL() const { return m_sql; }
    const std::vector<DBParameter>& GetParameters() const { return m_parameters; }

private:
    std::shared_ptr<CDBConnection> m_connection;
    std::string m_sql;
    std::vector<DBParameter> m_parameters;
};

// The "db_cfg" form: {"connection_mode": "ODBC", "connection_param": {...}, "database_type": "PostgreSQL"}.
struct DBConnectionConfig {
    std::string connectionMode = "ODBC";
    std::string databaseType;  // "PostgreSQL", "SQLServer", "ORACLE", "DM" (any spelling ParseDBType knows)
    std::string windowsConnectionString;
    std::string linuxConnectionString;
    std::string dsn;
    std::string uid;
    std::string pwd;  // plain
    std::string charset;
    std::string characterCode;
    std::string driver;
    int32_t connectionTimeout = 0;  // seconds; 0 = the driver's default
    int32_t queryTimeout = 0;       // read, not applied: migration statements may run for long

    // Parses the JSON text of a "db_cfg" object (member names without regard to case;
    // timeouts as numbers or decimal texts). Malformed input throws CKELException.
    static DBConnectionConfig FromJson(const std::string& jsonText);
};

class CDatabaseMgr {
public:
    CDatabaseMgr() = default;
    CDatabaseMgr(const CDatabaseMgr&) = delete;
    CDatabaseMgr& operator=(const CDatabaseMgr&) = delete;

    // Opens a connection; failures throw CKELException (configuration errors with
    // KELDBCode::ConnectionConfigError, refused logins with the driver's message).
    // The "db_cfg" object as the upgrade context carries it.
    std::shared_ptr<CDBConnection> CreateConnection(const CJsonObject& dbCfg) const;
    std::shared_ptr<CDBConnection> CreateConnection(const DBConnectionConfig& config) const;
    // From a complete ODBC connection string.
    std::shared_ptr<CDBConnection> CreateConnection(const std::string& odbcConnectionString,
                                                    const std::string& databaseType) const;

    // "SQLServer"/"sqlserver" 1, "ORACLE"/"oracle" 2, "PostgreSQL"/"postgres"/"postgresql" 3,
    // without regard to case and surrounding blanks; anything else DBTYPE_UNKNOWN.
    static DBType ParseDBType(const std::string& name);
    // The number a boolean is stored as in the new model's tables: true is 1 on SQL
    // Server and -1 on the other databases, false is 0 everywhere.
    static int32_t GetStoredBool(DBType type, bool value);

    // The ODBC connection string of a configuration: the Windows connection string
    // (its "${windows_driver}" replaced by the driver name), else the Linux one, else the
    // DSN form; user and password appended. Throws as CreateConnection.
    static std::string BuildConnectionString(const DBConnectionConfig& config, const std::string& driverName);

    // The installation's ODBC driver name, which replaces "${windows_driver}"
    // (when empty, the configuration's own "driver" serves).
    void SetDatabaseDriver(const std::string& driverName);
    std::string GetDatabaseDriver() const;

    // The configured property types that every new connection hands out.
    void SetPropertyTypeConfig(std::shared_ptr<CPropertyTypeConfig> config);
    std::shared_ptr<CPropertyTypeConfig> GetPropertyTypeConfig() const;

private:
    mutable std::mutex m_mutex;
    std::string m_driver;
    std::shared_ptr<CPropertyTypeConfig> m_propertyTypes = std::make_shared<CPropertyTypeConfig>();
};
