#pragma once
// ODBC access of the panel: a pooled database handle that connects lazily,
// dedicated connections taken from it, transactions on such a connection, and
// the SQL executor interface (Conner) that both offer.
//
// Statements take "?" parameter markers bound in order. A statement text may hold
// several statements separated by ";" (the driver runs them as one text); on
// Oracle several statements are sent as one block "begin " + statements + "end;"
// (StatementBlock). Results are read whole; every column is read as text.
#include "pkg/errors/Error.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace rdb {

using errorhandler::Error;
using errorhandler::Result;

// One bound parameter.
class Value {
public:
    Value() : m_v(nullptr) {}
    Value(std::nullptr_t) : m_v(nullptr) {}  // NOLINT
    Value(const char* s) : m_v(std::string(s)) {}  // NOLINT
    Value(std::string s) : m_v(std::move(s)) {}  // NOLINT
    Value(int v) : m_v(static_cast<int64_t>(v)) {}  // NOLINT
    Value(int64_t v) : m_v(v) {}  // NOLINT
    Value(double v) : m_v(v) {}  // NOLINT
    Value(bool v) : m_v(v) {}  // NOLINT
    const std::variant<std::nullptr_t, std::string, int64_t, double, bool>& Get() const { return m_v; }

private:
    std::variant<std::nullptr_t, std::string, int64_t, double, bool> m_v;
};
using Args = std::vector<Value>;

// The outcome of a statement that returns no rows.
struct ExecResult {
    int64_t rowsAffected = 0;  // of the last statement of the text that reported a count
};

// A fully read result set. Columns are found by name without regard to case.
class Rows {
public:
    using Cell = std::optional<std::string>;  // nullopt: SQL NULL

    const std::vector<std::string>& Columns() const { return m_columns; }
    size_t Size() const { return m_rows.size(); }
    bool Empty() const { return m_rows.empty(); }
    const std::vector<Cell>& At(size_t row) const { return m_rows.at(row); }
    // -1 when there is no such column.
    int ColumnIndex(const std::string& name) const;

    // Cursor use, as a reader walks rows: Next() before the first row.
    bool Next();
    const Cell& Get(size_t column) const;
    const Cell& Get(const std::string& column) const;
    std::string GetString(const std::string& column) const;  // NULL reads as ""

    // Filled by the statement runner.
    std::vector<std::string>& MutableColumns() { return m_columns; }
    std::vector<std::vector<Cell>>& MutableRows() { return m_rows; }

private:
    std::vector<std::string> m_columns;
    std::vector<std::vector<Cell>> m_rows;
    size_t m_cursor = 0;
    bool m_started = false;
};

// The first row of a query, or the error (ErrNoRows when there is none).
class Row {
public:
    Row() = default;
    Row(Error err) : m_err(std::move(err)) {}  // NOLINT
    explicit Row(Rows rows);
    const Error& Err() const { return m_err; }
    const Rows::Cell& Get(size_t column) const;
    const Rows::Cell& Get(const std::string& column) const;
    std::string GetString(const std::string& column) const;

private:
    Error m_err;
    Rows m_rows;
};

// "sql: no rows in result set".
const Error& ErrNoRows();
// "sql: transaction has already been committed or rolled back".
const Error& ErrTxDone();
// "sql: connection is already closed".
const Error& ErrConnDone();

// An SQL executor: a connection or an open transaction.
class Conner {
public:
    virtual ~Conner() = default;
    virtual Result<ExecResult> ExecContext(const std::string& query, const Args& args = {}) = 0;
    virtual Result<Rows> QueryContext(const std::string& query, const Args& args = {}) = 0;
    virtual Row QueryRowContext(const std::string& query, const Args& args = {});
};

class DB;
class Tx;
struct OdbcConnection;

// One dedicated connection taken from a pooled handle.
class Conn : public Conner, public std::enable_shared_from_this<Conn> {
public:
    ~Conn() override;
    Result<ExecResult> ExecContext(const std::string& query, const Args& args = {}) override;
    Result<Rows> QueryContext(const std::string& query, const Args& args = {}) override;
    // Begins a transaction on this connection (autocommit off until it ends).
    Result<std::shared_ptr<Tx>> BeginTx();
    // Gives the connection back to its pool; later use fails with ErrConnDone.
    Error Close();

private:
    friend class DB;
    friend class Tx;
    Conn(std::shared_ptr<DB> db, std::unique_ptr<OdbcConnection> c);
    std::mutex m_mutex;
    std::shared_ptr<DB> m_db;
    std::unique_ptr<OdbcConnection> m_c;
    bool m_inTx = false;
};

class Tx : public Conner {
public:
    ~Tx() override;
    Result<ExecResult> ExecContext(const std::string& query, const Args& args = {}) override;
    Result<Rows> QueryContext(const std::string& query, const Args& args = {}) override;
    Error Commit();
    Error Rollback();

private:
    friend class Conn;
    explicit Tx(std::shared_ptr<Conn> conn) : m_conn(std::move(conn)) {}
    Error End(bool commit);
    std::shared_ptr<Conn> m_conn;
    bool m_done = false;
};

// A pooled handle over one connection string. Opening it does not contact the
// database; the first connection taken does. Idle connections are kept for reuse.
class DB : public std::enable_shared_from_this<DB> {
public:
    // The connection string is kept only in memory and never logged or returned.
    static Result<std::shared_ptr<DB>> Open(const std::string& connectionString);
    ~DB();
    DB(const DB&) = delete;
    DB& operator=(const DB&) = delete;

    // A dedicated connection: an idle one of the pool or a new one.
    Result<std::shared_ptr<Conn>> GetConn();
    // Closes the idle connections; connections in use close when they come back.
    Error Close();

private:
    friend class Conn;
    DB(void* env, std::string connectionString);
    void Put(std::unique_ptr<OdbcConnection> c);

    void* m_env = nullptr;
    std::string m_connectionString;
    std::mutex m_mutex;
    std::vector<std::unique_ptr<OdbcConnection>> m_idle;
    bool m_closed = false;
};

// Several statements as one text for a database type (upper case): on "ORACLE"
// "begin " + statements + "end;", elsewhere the statements unchanged.
std::string StatementBlock(const std::string& upperDatabaseType, const std::string& statements);

// Sets a package's process-wide database-type variable (the one that picks its
// statements, read without locking) to the type in upper case, leaving it
// alone when it holds that type already: requests that run at the same time
// and find the same type so never write it under a running statement.
void UseDatabaseType(std::string& variable, const std::string& databaseType);

}  // namespace rdb
