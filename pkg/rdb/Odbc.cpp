/*
 * Runs SQL over ODBC through a small pool. DB owns the environment handle and a list of idle
 * connection handles; GetConn hands one out as a Conn, and Conn::Close or its destructor gives it
 * back through Put. Every statement goes through Run, which allocates a statement handle, binds
 * Args with BindAll, executes the text directly and walks all of its results, reading the first
 * result set whole into Rows as text. A Tx shares its Conn and that Conn's mutex. BeginTx turns
 * autocommit off, and Tx::End or Conn::Close turns it back on, so pooled handles go back in
 * autocommit mode. Diagnostics of the connection class mark a handle broken, and Put then discards
 * it.
 */
#include "pkg/rdb/Odbc.h"

#include <sql.h>
#include <sqlext.h>

#include <algorithm>
#include <cctype>
#include <cstring>

namespace rdb {

// Owns one ODBC connection handle, which its destructor disconnects and frees; a null handle,
// never allocated or already freed after a failed connect, is skipped.
struct OdbcConnection {
    SQLHDBC dbc = SQL_NULL_HDBC;
    bool broken = false;  // a connection failure was reported: not reused
    ~OdbcConnection()
    {
        if (dbc != SQL_NULL_HDBC) {
            SQLDisconnect(dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        }
    }
};

namespace {

// Shared SQL NULL cell returned by reference for an absent row or column; being static, it
// outlives every reference handed out.
const Rows::Cell kNullCell;

std::string Lower(std::string s)
{
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return std::tolower(c); });
    return s;
}

// The driver's diagnostic records: "[state] message", joined by "; ". Marks the
// connection broken on a connection-exception state (class 08).
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle, OdbcConnection* conn = nullptr)
{
    std::string all;
    SQLCHAR state[6];
    SQLCHAR text[2048];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    // Records are numbered from 1, and at most 19 are read; the loop stops at the first number the
    // driver has no record for. Two records give "[s1] m1; [s2] m2".
    for (SQLSMALLINT i = 1; i < 20; ++i) {
        SQLRETURN rc = SQLGetDiagRec(type, handle, i, state, &native, text, sizeof(text), &len);
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) break;
        if (!all.empty()) all += "; ";
        all += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(text);
        if (conn && std::strncmp(reinterpret_cast<char*>(state), "08", 2) == 0) conn->broken = true;
    }
    if (all.empty()) all = "ODBC call failed";
    return all;
}

bool Ok(SQLRETURN rc) { return rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO; }

struct Statement {
    SQLHSTMT st = SQL_NULL_HSTMT;
    ~Statement()
    {
        if (st != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, st);
    }
};

// Buffers of the bound parameters; they live until the statement has run.
struct Bound {
    std::vector<std::string> text;
    std::vector<int64_t> ints;
    std::vector<double> doubles;
    std::vector<unsigned char> bits;
    std::vector<SQLLEN> ind;
};

Error BindAll(SQLHSTMT st, const Args& args, Bound& b, OdbcConnection& c)
{
    // Each buffer vector gets room for all parameters up front, so push_back never reallocates and
    // the addresses already given to SQLBindParameter stay valid until the statement runs. The
    // indicators are sized once for the same reason.
    b.text.reserve(args.size());
    b.ints.reserve(args.size());
    b.doubles.reserve(args.size());
    b.bits.reserve(args.size());
    b.ind.resize(args.size());
    for (size_t i = 0; i < args.size(); ++i) {
        SQLUSMALLINT n = static_cast<SQLUSMALLINT>(i + 1);
        SQLRETURN rc = SQL_SUCCESS;
        const auto& v = args[i].Get();
        if (std::holds_alternative<std::nullptr_t>(v)) {
            // A NULL needs no data buffer: the SQL_NULL_DATA indicator alone tells the driver, and
            // the declared varchar of size 1 only completes the call.
            b.ind[i] = SQL_NULL_DATA;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, 1, 0, nullptr, 0, &b.ind[i]);
        } else if (auto* s = std::get_if<std::string>(&v)) {
            b.text.push_back(*s);
            std::string& buf = b.text.back();
            // The indicator carries the byte length, so the text needs no terminator. An empty
            // string is declared with column size 1 while its indicator stays 0, so it is sent as
            // an empty value.
            b.ind[i] = static_cast<SQLLEN>(buf.size());
            SQLULEN size = std::max<SQLULEN>(buf.size(), 1);
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_CHAR, SQL_VARCHAR, size, 0, buf.data(),
                                  static_cast<SQLLEN>(buf.size()), &b.ind[i]);
        } else if (auto* iv = std::get_if<int64_t>(&v)) {
            b.ints.push_back(*iv);
            b.ind[i] = 0;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 0, 0, &b.ints.back(), 0, &b.ind[i]);
        } else if (auto* d = std::get_if<double>(&v)) {
            b.doubles.push_back(*d);
            b.ind[i] = 0;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 0, 0, &b.doubles.back(), 0,
                                  &b.ind[i]);
        } else if (auto* bit = std::get_if<bool>(&v)) {
            b.bits.push_back(*bit ? 1 : 0);
            b.ind[i] = 0;
            rc = SQLBindParameter(st, n, SQL_PARAM_INPUT, SQL_C_BIT, SQL_BIT, 0, 0, &b.bits.back(), 0, &b.ind[i]);
        }
        if (!Ok(rc)) return Error::New(Diagnostic(SQL_HANDLE_STMT, st, &c));
    }
    return {};
}

Error ReadResultSet(SQLHSTMT st, SQLSMALLINT cols, Rows& rows, OdbcConnection& c)
{
    auto& names = rows.MutableColumns();
    names.clear();
    for (SQLSMALLINT i = 1; i <= cols; ++i) {
        SQLCHAR name[256];
        SQLSMALLINT nameLen = 0, dataType = 0, digits = 0, nullable = 0;
        SQLULEN size = 0;
        SQLDescribeCol(st, i, name, sizeof(name), &nameLen, &dataType, &size, &digits, &nullable);
        names.emplace_back(reinterpret_cast<char*>(name));
    }
    for (;;) {
        SQLRETURN rc = SQLFetch(st);
        if (rc == SQL_NO_DATA) break;
        if (!Ok(rc)) return Error::New(Diagnostic(SQL_HANDLE_STMT, st, &c));
        std::vector<Rows::Cell> row;
        row.reserve(cols);
        for (SQLSMALLINT i = 1; i <= cols; ++i) {
            std::string value;
            bool isNull = false;
            char buf[4096];
            // Every column is fetched as SQL_C_CHAR in pieces: while the value is longer than the
            // buffer, the driver returns SQL_SUCCESS_WITH_INFO, and the last piece returns
            // SQL_SUCCESS.
            for (;;) {
                SQLLEN ind = 0;
                SQLRETURN g = SQLGetData(st, i, SQL_C_CHAR, buf, sizeof(buf), &ind);
                if (g == SQL_NO_DATA) break;
                if (!Ok(g)) return Error::New(Diagnostic(SQL_HANDLE_STMT, st, &c));
                if (ind == SQL_NULL_DATA) {
                    isNull = true;
                    break;
                }
                // A cut piece holds sizeof(buf) - 1 = 4095 bytes plus the terminator. A 10000-byte
                // value arrives as 4095 bytes (ind 10000), 4095 bytes (ind 5905) and 1810 bytes
                // (ind 1810, SQL_SUCCESS), 10000 in all.
                size_t got = (ind == SQL_NO_TOTAL || ind >= static_cast<SQLLEN>(sizeof(buf))) ? sizeof(buf) - 1
                                                                                              : static_cast<size_t>(ind);
                value.append(buf, got);
                if (g == SQL_SUCCESS) break;
            }
            row.push_back(isNull ? std::nullopt : Rows::Cell(std::move(value)));
        }
        rows.MutableRows().push_back(std::move(row));
    }
    return {};
}

// Runs a text with its parameters; walks every result of a multi-statement text
// so that a failure of any statement is reported. Keeps the first result set.
Error Run(OdbcConnection& c, const std::string& query, const Args& args, Rows* rows, ExecResult* result)
{
    // Bound is declared after the Statement, so its buffers stay alive through SQLExecDirect and
    // the whole result walk; the statement handle is freed on every return.
    Statement s;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_STMT, c.dbc, &s.st))) return Error::New(Diagnostic(SQL_HANDLE_DBC, c.dbc, &c));
    Bound bound;
    if (Error err = BindAll(s.st, args, bound, c)) return err;
    SQLRETURN rc = SQLExecDirect(s.st, reinterpret_cast<SQLCHAR*>(const_cast<char*>(query.c_str())),
                                 static_cast<SQLINTEGER>(query.size()));
    // SQL_NO_DATA from SQLExecDirect, as for an UPDATE or DELETE that matched no rows, is not an
    // error, and the result walk still runs.
    if (rc != SQL_NO_DATA && !Ok(rc)) return Error::New(Diagnostic(SQL_HANDLE_STMT, s.st, &c));
    bool haveRows = false;
    for (;;) {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(s.st, &cols);
        // A result with columns is a result set: only the first one is read into rows, and
        // SQLMoreResults discards the rest. A result without columns reports a count, and each
        // later non-negative count overwrites the earlier one.
        if (cols > 0) {
            if (rows && !haveRows) {
                if (Error err = ReadResultSet(s.st, cols, *rows, c)) return err;
                haveRows = true;
            }
        } else if (result) {
            SQLLEN count = -1;
            if (Ok(SQLRowCount(s.st, &count)) && count >= 0) result->rowsAffected = count;
        }
        // Moving on to each following result is what brings an error in a later statement of the
        // text to the caller.
        rc = SQLMoreResults(s.st);
        if (rc == SQL_NO_DATA) break;
        if (!Ok(rc)) return Error::New(Diagnostic(SQL_HANDLE_STMT, s.st, &c));
    }
    return {};
}

}  // namespace

// ---- Rows / Row ----

int Rows::ColumnIndex(const std::string& name) const
{
    // Both sides are lower-cased and the first match wins, so "NAME" finds a column named "name".
    std::string n = Lower(name);
    for (size_t i = 0; i < m_columns.size(); ++i) {
        if (Lower(m_columns[i]) == n) return static_cast<int>(i);
    }
    return -1;
}

// The first call puts the cursor on row 0, and later calls advance it but stop at Size(), so calls
// past the end keep returning false. An empty set returns false at once.
bool Rows::Next()
{
    if (!m_started) {
        m_started = true;
        m_cursor = 0;
    } else if (m_cursor < m_rows.size()) {
        ++m_cursor;
    }
    return m_cursor < m_rows.size();
}

const Rows::Cell& Rows::Get(size_t column) const
{
    // A cursor past the last row, or a column beyond the row, reads as NULL instead of failing.
    if (m_cursor >= m_rows.size() || column >= m_rows[m_cursor].size()) return kNullCell;
    return m_rows[m_cursor][column];
}

const Rows::Cell& Rows::Get(const std::string& column) const
{
    int i = ColumnIndex(column);
    return i < 0 ? kNullCell : Get(static_cast<size_t>(i));
}

std::string Rows::GetString(const std::string& column) const
{
    const Cell& c = Get(column);
    return c ? *c : std::string();
}

Row::Row(Rows rows) : m_rows(std::move(rows))
{
    // Moves to the first row at once, so a query with no rows yields ErrNoRows rather than an
    // empty Row.
    if (!m_rows.Next()) m_err = ErrNoRows();
}

const Rows::Cell& Row::Get(size_t column) const { return m_rows.Get(column); }
const Rows::Cell& Row::Get(const std::string& column) const { return m_rows.Get(column); }
std::string Row::GetString(const std::string& column) const { return m_rows.GetString(column); }

const Error& ErrNoRows()
{
    // Built once on first use; every call returns the same object.
    static const Error e = Error::New("sql: no rows in result set");
    return e;
}

const Error& ErrTxDone()
{
    static const Error e = Error::New("sql: transaction has already been committed or rolled back");
    return e;
}

const Error& ErrConnDone()
{
    static const Error e = Error::New("sql: connection is already closed");
    return e;
}

// Conn and Tx share this through the virtual QueryContext. A query error becomes the Row's error,
// and its Rows stay empty, so Get reads NULL.
Row Conner::QueryRowContext(const std::string& query, const Args& args)
{
    Result<Rows> r = QueryContext(query, args);
    if (r.err) return Row(r.err);
    return Row(std::move(r.value));
}

// ---- Conn ----

Conn::Conn(std::shared_ptr<DB> db, std::unique_ptr<OdbcConnection> c) : m_db(std::move(db)), m_c(std::move(c)) {}

Conn::~Conn() { Close(); }

Result<ExecResult> Conn::ExecContext(const std::string& query, const Args& args)
{
    // The mutex serializes all use of the single ODBC connection, including statements sent
    // through a Tx on it; m_c is null once Close has run.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_c) return Result<ExecResult>(ErrConnDone());
    ExecResult r;
    if (Error err = Run(*m_c, query, args, nullptr, &r)) return Result<ExecResult>(err);
    return r;
}

Result<Rows> Conn::QueryContext(const std::string& query, const Args& args)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_c) return Result<Rows>(ErrConnDone());
    Rows rows;
    if (Error err = Run(*m_c, query, args, &rows, nullptr)) return Result<Rows>(err);
    return rows;
}

Result<std::shared_ptr<Tx>> Conn::BeginTx()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_c) return Result<std::shared_ptr<Tx>>(ErrConnDone());
    if (m_inTx) return Result<std::shared_ptr<Tx>>(Error::New("sql: a transaction is already open on this connection"));
    // Turning autocommit off starts the transaction implicitly. m_inTx is set only after the
    // driver accepts the change, so a failed switch leaves BeginTx open to a retry.
    SQLRETURN rc = SQLSetConnectAttr(m_c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
    if (!Ok(rc)) return Result<std::shared_ptr<Tx>>(Error::New(Diagnostic(SQL_HANDLE_DBC, m_c->dbc, m_c.get())));
    m_inTx = true;
    return std::shared_ptr<Tx>(new Tx(shared_from_this()));
}

Error Conn::Close()
{
    std::unique_ptr<OdbcConnection> c;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (!m_c) return ErrConnDone();
        // An open transaction is rolled back and autocommit restored before the handle leaves, so
        // the next user of the pooled handle does not inherit it.
        if (m_inTx) {
            SQLEndTran(SQL_HANDLE_DBC, m_c->dbc, SQL_ROLLBACK);
            SQLSetConnectAttr(m_c->dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
            m_inTx = false;
        }
        c = std::move(m_c);
    }
    // Put runs after m_mutex is released, so this Conn's lock is not held while the DB takes its
    // own lock.
    if (m_db) m_db->Put(std::move(c));
    return {};
}

// ---- Tx ----

Tx::~Tx()
{
    if (!m_done) End(false);
}

Result<ExecResult> Tx::ExecContext(const std::string& query, const Args& args)
{
    if (m_done) return Result<ExecResult>(ErrTxDone());
    return m_conn->ExecContext(query, args);
}

Result<Rows> Tx::QueryContext(const std::string& query, const Args& args)
{
    if (m_done) return Result<Rows>(ErrTxDone());
    return m_conn->QueryContext(query, args);
}

Error Tx::Commit() { return End(true); }
Error Tx::Rollback() { return End(false); }

Error Tx::End(bool commit)
{
    if (m_done) return ErrTxDone();
    // Marked done before anything can fail, so a second End reports ErrTxDone even when this one
    // returns an error.
    m_done = true;
    std::lock_guard<std::mutex> lock(m_conn->m_mutex);
    // If Conn::Close ran first, it already rolled the transaction back, and only ErrConnDone is
    // left to report.
    if (!m_conn->m_c) return ErrConnDone();
    OdbcConnection& c = *m_conn->m_c;
    SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, c.dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
    Error err;
    if (!Ok(rc)) {
        err = Error::New(Diagnostic(SQL_HANDLE_DBC, c.dbc, &c));
        if (commit) SQLEndTran(SQL_HANDLE_DBC, c.dbc, SQL_ROLLBACK);
    }
    // Autocommit is restored and m_inTx cleared on success and on failure alike, which lets
    // BeginTx start a new transaction on this Conn.
    SQLSetConnectAttr(c.dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
    m_conn->m_inTx = false;
    return err;
}

// ---- DB ----

DB::DB(void* env, std::string connectionString) : m_env(env), m_connectionString(std::move(connectionString)) {}

DB::~DB()
{
    // Idle connections are disconnected and freed first, because ODBC requires connection handles
    // to be freed before their environment.
    m_idle.clear();
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

Result<std::shared_ptr<DB>> DB::Open(const std::string& connectionString)
{
    SQLHENV env = SQL_NULL_HENV;
    if (!Ok(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env))) {
        return Result<std::shared_ptr<DB>>(Error::New("odbc: cannot allocate an environment"));
    }
    // The ODBC 3 version must be set before any connection handle is allocated on the environment;
    // no connection is made here.
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    return std::shared_ptr<DB>(new DB(env, connectionString));
}

Result<std::shared_ptr<Conn>> DB::GetConn()
{
    using R = Result<std::shared_ptr<Conn>>;
    std::unique_ptr<OdbcConnection> c;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_closed) return R(Error::New("sql: database is closed"));
        // Idle handles are taken last-in first-out under the lock. Connecting happens after the
        // lock is released, so a slow connect does not hold up other callers.
        if (!m_idle.empty()) {
            c = std::move(m_idle.back());
            m_idle.pop_back();
        }
    }
    if (!c) {
        c = std::make_unique<OdbcConnection>();
        if (!Ok(SQLAllocHandle(SQL_HANDLE_DBC, m_env, &c->dbc))) {
            c->dbc = SQL_NULL_HDBC;
            return R(Error::New(Diagnostic(SQL_HANDLE_ENV, m_env)));
        }
        SQLCHAR out[1024];
        SQLSMALLINT outLen = 0;
        SQLRETURN rc = SQLDriverConnect(c->dbc, nullptr, reinterpret_cast<SQLCHAR*>(m_connectionString.data()),
                                        static_cast<SQLSMALLINT>(m_connectionString.size()), out, sizeof(out), &outLen,
                                        SQL_DRIVER_NOPROMPT);
        std::memset(out, 0, sizeof(out));  // the completed string may hold the password
        if (!Ok(rc)) {
            // The diagnostic is read before the handle is freed, and the handle is nulled so the
            // destructor does not call SQLDisconnect on a connection that never opened.
            std::string diag = Diagnostic(SQL_HANDLE_DBC, c->dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, c->dbc);
            c->dbc = SQL_NULL_HDBC;
            return R(Error::New(diag));
        }
    }
    return std::shared_ptr<Conn>(new Conn(shared_from_this(), std::move(c)));
}

void DB::Put(std::unique_ptr<OdbcConnection> c)
{
    // A null or broken connection is destroyed here. One past the second idle, or one arriving
    // after Close, is destroyed when c goes out of scope.
    if (!c || c->broken) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    // As many idle connections are kept as a client library keeps by default.
    if (m_closed || m_idle.size() >= 2) return;
    m_idle.push_back(std::move(c));
}

Error DB::Close()
{
    // The idle handles are swapped out under the lock and disconnected when idle goes out of
    // scope, after the lock is released. m_closed makes GetConn fail and Put discard returning
    // connections.
    std::vector<std::unique_ptr<OdbcConnection>> idle;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_closed = true;
        idle.swap(m_idle);
    }
    return {};
}

std::string StatementBlock(const std::string& upperDatabaseType, const std::string& statements)
{
    // Only the exact upper-case "ORACLE" wraps the text, and the statements must end with ";"
    // themselves: "delete from a;" becomes "begin delete from a;end;".
    if (upperDatabaseType == "ORACLE") return "begin " + statements + "end;";
    return statements;
}

void UseDatabaseType(std::string& variable, const std::string& databaseType)
{
    std::string upper = databaseType;
    for (char& c : upper)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (variable != upper) variable = upper;
}

}  // namespace rdb
