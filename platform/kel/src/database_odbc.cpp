// The ODBC connection (unixODBC). Texts travel as UTF-16 (the wide ODBC calls), so
// UTF-8 text of any language reaches the database unchanged.
#include "database_internal.h"

#include "kel/log.h"

#include <sql.h>
#include <sqlext.h>

#include <mutex>

namespace keldb {

namespace {

// The wide ODBC calls are fed from std::u16string buffers, which is correct only when SQLWCHAR is
// a 16-bit unit.
static_assert(sizeof(SQLWCHAR) == 2, "UTF-16 ODBC characters expected");

// Throws CKELException(KELCode::DatabaseError, text) after one "errormsg" record.
[[noreturn]] void ThrowDatabaseError(const char* function, const std::string& text)
{
    CLog::Print(__FILE__, __LINE__, function, "errormsg", KELLogLevel::Error, text + KELHrText(KELCode::DatabaseError));
    throw CKELException(KELCode::DatabaseError, text);
}

// at is the offset of the first byte of the sequence that failed.
[[noreturn]] void BadUtf8(const char* what, size_t at)
{
    throw CKELException(KELCode::DatabaseError, std::string(what) + " is not valid UTF-8 text (byte " +
                                                    std::to_string(at) + ")");
}

// Decodes one sequence at a time. The lead byte gives the sequence length n and its payload bits.
// Each continuation byte must match 10xxxxxx and adds six bits. Code points of 0x10000 and above
// are split into a surrogate pair. Example: U+1F600 less 0x10000 is 0xF600, giving 0xD800+0x3D =
// D83D and 0xDC00+0x200 = DE00.
std::u16string Utf8ToUtf16(const std::string& in, const char* what)
{
    std::u16string out;
    out.reserve(in.size());
    size_t i = 0;
    while (i < in.size()) {
        unsigned char c = static_cast<unsigned char>(in[i]);
        uint32_t cp;
        size_t n;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else if ((c & 0xF8) == 0xF0) {
            cp = c & 0x07;
            n = 4;
        } else {
            BadUtf8(what, i);
        }
        // A sequence cut short by the end of the text is an error, so the continuation reads never
        // go past the end.
        if (i + n > in.size()) BadUtf8(what, i);
        for (size_t k = 1; k < n; ++k) {
            unsigned char cc = static_cast<unsigned char>(in[i + k]);
            if ((cc & 0xC0) != 0x80) BadUtf8(what, i);
            cp = (cp << 6) | (cc & 0x3F);
        }
        static const uint32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
        // kMin rejects overlong forms; for example, C0 80 decodes to 0, which is below kMin[2] =
        // 0x80. Values above 0x10FFFF and encoded surrogates are also refused.
        if (cp < kMin[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) BadUtf8(what, i);
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
        i += n;
    }
    return out;
}

void AppendUtf8(std::string& out, uint32_t cp)
{
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

// A high surrogate followed by a low one is joined into one code point. Any other surrogate
// becomes U+FFFD instead of failing, so text read from the database never throws here.
std::string Utf16ToUtf8(const SQLWCHAR* in, size_t n)
{
    std::string out;
    out.reserve(n);
    for (size_t i = 0; i < n; ++i) {
        uint32_t c = in[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && in[i + 1] >= 0xDC00 && in[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (in[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;  // a lone surrogate
        }
        AppendUtf8(out, c);
    }
    return out;
}

// The diagnostic records of a handle: "[state] text", joined by "; ".
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string all;
    // Record numbers start at 1, and the loop stops at the first call that does not succeed, which
    // is SQL_NO_DATA after the last record.
    for (SQLSMALLINT i = 1;; ++i) {
        SQLWCHAR state[6] = {0};
        SQLWCHAR text[2048];
        SQLINTEGER native = 0;
        SQLSMALLINT len = 0;
        SQLRETURN rc = SQLGetDiagRecW(type, handle, i, state, &native, text, 2048, &len);
        if (!SQL_SUCCEEDED(rc)) break;
        // A truncated message reports its full length, so the length is clamped to the 2047
        // characters the buffer can hold before the terminator.
        if (len > 2047) len = 2047;
        std::string message = Utf16ToUtf8(text, static_cast<size_t>(len));
        // psqlODBC appends its own note after the server's message.
        static const std::string kNote = ";\nError while executing the query";
        if (message.size() >= kNote.size() && message.compare(message.size() - kNote.size(), kNote.size(), kNote) == 0) {
            message.resize(message.size() - kNote.size());
        }
        while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
        if (!all.empty()) all += "; ";
        // The SQLSTATE is always five characters.
        all += "[" + Utf16ToUtf8(state, 5) + "] " + message;
    }
    return all.empty() ? std::string("the driver gave no diagnostic") : all;
}

SQLHENV Environment()
{
    // The environment is created once per process, and C++ makes that first initialisation
    // thread-safe. If it throws, the next call tries again. The ODBC 3 version is set before any
    // connection handle is taken from it.
    static SQLHENV env = [] {
        SQLHENV e = SQL_NULL_HENV;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &e))) {
            throw CKELException(KELCode::DatabaseError, "the ODBC environment cannot be created");
        }
        SQLSetEnvAttr(e, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        return e;
    }();
    return env;
}

// A statement as a log record names it: a multi-row statement of thousands of
// markers is cut after its first part.
bool IsAscii(const std::string& text)
{
    for (unsigned char c : text)
        if (c >= 0x80) return false;
    return true;
}

// Example: a 5000-byte statement is logged as its first 2000 bytes followed by "... (5000 bytes)".
std::string Abridged(const std::string& sql)
{
    constexpr size_t kMost = 2000;
    if (sql.size() <= kMost) return sql;
    return sql.substr(0, kMost) + "... (" + std::to_string(sql.size()) + " bytes)";
}

// Frees the handle on every way out of DoExecute, thrown errors included.
struct Statement {
    SQLHSTMT handle = SQL_NULL_HSTMT;
    ~Statement()
    {
        if (handle != SQL_NULL_HSTMT) SQLFreeHandle(SQL_HANDLE_STMT, handle);
    }
};

// Buffers of the bound parameters; they must stay put until the statement ran.
struct BoundParameters {
    // Bind reserves each vector for the full parameter count first. That way push_back never
    // reallocates, and the addresses given to the driver, including the u16string data, stay
    // valid.
    std::vector<std::u16string> texts;
    std::vector<SQLINTEGER> int32s;
    std::vector<SQLBIGINT> int64s;
    std::vector<SQLDOUBLE> doubles;
    std::vector<SQL_TIMESTAMP_STRUCT> stamps;
    std::vector<SQLLEN> indicators;
};

enum class FetchKind { Text, Integer, Real, Numeric, Bit, Stamp, Binary };

struct ColumnInfo {
    std::string label;
    FetchKind kind = FetchKind::Text;
    SQLSMALLINT scale = 0;
    // For Numeric columns vt stays at its default, because ReadValue takes the type from the
    // parsed text.
    int32_t vt = DBVT_BSTR;
};

class COdbcConnection final : public CDBConnection {
public:
    COdbcConnection(const std::string& typeName) : CDBConnection(typeName) {}

    // An open unit of work is rolled back before disconnecting, so nothing the caller did not
    // commit is kept.
    ~COdbcConnection() override
    {
        if (m_dbc != SQL_NULL_HDBC) {
            if (m_inWork) {
                SQLEndTran(SQL_HANDLE_DBC, m_dbc, SQL_ROLLBACK);
            }
            SQLDisconnect(m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
        }
    }

    // Must succeed before any other member is used. Both failure paths reset m_dbc to null, so the
    // destructor of a half-built connection does nothing.
    void Open(const std::string& connectionString, int32_t loginTimeout)
    {
        SQLHENV env = Environment();
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, env, &m_dbc))) {
            m_dbc = SQL_NULL_HDBC;
            ThrowDatabaseError("CDatabaseMgr::CreateConnection", "no ODBC connection handle: " + Diagnostic(SQL_HANDLE_ENV, env));
        }
        // A timeout of 0 or less leaves the driver's own login timeout.
        if (loginTimeout > 0) {
            SQLSetConnectAttrW(m_dbc, SQL_ATTR_LOGIN_TIMEOUT,
                               reinterpret_cast<SQLPOINTER>(static_cast<SQLULEN>(loginTimeout)), 0);
        }
        std::u16string cs = Utf8ToUtf16(connectionString, "the connection string");
        SQLSMALLINT outLen = 0;
        // SQL_DRIVER_NOPROMPT with no window handle means a missing value fails instead of opening
        // a dialog.
        SQLRETURN rc = SQLDriverConnectW(m_dbc, nullptr, reinterpret_cast<SQLWCHAR*>(cs.data()),
                                         static_cast<SQLSMALLINT>(cs.size()), nullptr, 0, &outLen, SQL_DRIVER_NOPROMPT);
        if (!SQL_SUCCEEDED(rc)) {
            std::string diag = Diagnostic(SQL_HANDLE_DBC, m_dbc);
            SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
            m_dbc = SQL_NULL_HDBC;
            // The text names neither the connection string nor the password.
            ThrowDatabaseError("CDatabaseMgr::CreateConnection", "the database refused the connection: " + diag);
        }
    }

protected:
    std::shared_ptr<CDBRecordset> DoExecute(const std::string& sql, const std::vector<DBParameter>& parameters,
                                            bool wantResult) override
    {
        // The text is converted before the lock is taken, so invalid UTF-8 throws without holding
        // the connection.
        std::u16string text = Utf8ToUtf16(sql, "the statement");
        // One statement at a time per connection. The bound buffers and the handle live only
        // within this lock.
        std::lock_guard<std::mutex> lock(m_odbcMutex);
        Statement st;
        if (!SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st.handle))) {
            st.handle = SQL_NULL_HSTMT;
            ThrowDatabaseError("CDatabaseWrapper::Execute", Diagnostic(SQL_HANDLE_DBC, m_dbc));
        }
        BoundParameters bound;
        Bind(st.handle, parameters, bound);
        SQLRETURN rc = SQLExecDirectW(st.handle, reinterpret_cast<SQLWCHAR*>(text.data()), static_cast<SQLINTEGER>(text.size()));
        // SQL_NO_DATA is accepted because a searched update or delete that touches no rows reports
        // it.
        if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO && rc != SQL_NO_DATA) {
            Refused(st.handle, sql);
        }
        std::shared_ptr<CDBRecordset> result;
        // Every result set is walked with SQLMoreResults, so an error in a later statement of a
        // batch still throws. Only the first set that has columns is read; later ones are skipped.
        for (;;) {
            SQLSMALLINT columns = 0;
            if (rc != SQL_NO_DATA) SQLNumResultCols(st.handle, &columns);
            if (columns > 0 && wantResult && !result) {
                result = ReadAll(st.handle, columns, sql);
            }
            rc = SQLMoreResults(st.handle);
            if (rc == SQL_NO_DATA) break;
            if (rc != SQL_SUCCESS && rc != SQL_SUCCESS_WITH_INFO) Refused(st.handle, sql);
        }
        // With wantResult a caller always gets a recordset, empty when nothing produced columns.
        // Without it the result is null.
        if (wantResult && !result) result = std::make_shared<CDBRecordset>();
        return result;
    }

    void BeginWork() override
    {
        std::lock_guard<std::mutex> lock(m_odbcMutex);
        // Switching autocommit off starts the unit of work. m_inWork is set only after the switch
        // succeeded.
        SQLRETURN rc = SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_OFF), 0);
        if (!SQL_SUCCEEDED(rc)) ThrowDatabaseError("CDBTransaction::BeginTrans", Diagnostic(SQL_HANDLE_DBC, m_dbc));
        m_inWork = true;
    }

    void EndWork(bool commit) override
    {
        std::lock_guard<std::mutex> lock(m_odbcMutex);
        SQLRETURN rc = SQLEndTran(SQL_HANDLE_DBC, m_dbc, commit ? SQL_COMMIT : SQL_ROLLBACK);
        std::string failure;
        if (!SQL_SUCCEEDED(rc)) failure = Diagnostic(SQL_HANDLE_DBC, m_dbc);
        // On a failed commit, autocommit and m_inWork are left as they are. The caller's
        // EndWork(false), or the destructor, then rolls back and switches autocommit on again.
        if (!failure.empty() && commit) {
            // Leave nothing half-open: the failed unit is undone, autocommit stays off
            // until the caller's rollback ends the unit.
            ThrowDatabaseError("CDBTransaction::CommitTrans", failure);
        }
        // This step runs even after a failed rollback. If both steps fail, the first diagnostic is
        // the one reported.
        rc = SQLSetConnectAttrW(m_dbc, SQL_ATTR_AUTOCOMMIT, reinterpret_cast<SQLPOINTER>(SQL_AUTOCOMMIT_ON), 0);
        if (!SQL_SUCCEEDED(rc) && failure.empty()) failure = Diagnostic(SQL_HANDLE_DBC, m_dbc);
        m_inWork = false;
        if (!failure.empty()) ThrowDatabaseError(commit ? "CDBTransaction::CommitTrans" : "CDBTransaction::RollbackTrans", failure);
    }

private:
    // The log record carries the abridged statement and the diagnostic, while the exception
    // carries only the diagnostic.
    [[noreturn]] void Refused(SQLHSTMT st, const std::string& sql)
    {
        std::string diag = Diagnostic(SQL_HANDLE_STMT, st);
        CLog::Print(__FILE__, __LINE__, "CDatabaseWrapper::Execute", "errormsg", KELLogLevel::Error,
                    "statement refused: " + diag + "; statement: " + Abridged(sql) + KELHrText(KELCode::DatabaseError));
        throw CKELException(KELCode::DatabaseError, diag);
    }

    void Bind(SQLHSTMT st, const std::vector<DBParameter>& parameters, BoundParameters& b)
    {
        size_t n = parameters.size();
        b.texts.reserve(n);
        b.int32s.reserve(n);
        b.int64s.reserve(n);
        b.doubles.reserve(n);
        b.stamps.reserve(n);
        b.indicators.resize(n);
        for (size_t i = 0; i < n; ++i) {
            const DBVariantValue& v = parameters[i].value;
            // ODBC parameter numbers start at 1.
            SQLUSMALLINT number = static_cast<SQLUSMALLINT>(i + 1);
            SQLRETURN rc;
            SQLLEN& ind = b.indicators[i];
            switch (v.vt) {
            case DBVT_BSTR: {
                // The caller's own bytes are bound directly here. This holds because parameters is
                // a reference that outlives SQLExecDirectW.
                if (IsAscii(v.strVal)) {
                    // Plain ASCII reads the same in every encoding: no conversion needed.
                    ind = static_cast<SQLLEN>(v.strVal.size());
                    // An empty text is still bound with a column size of 1. Texts over 8000 bytes
                    // go as long text, so a 9000-byte value binds as SQL_LONGVARCHAR.
                    SQLULEN size = v.strVal.empty() ? 1 : v.strVal.size();
                    rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_CHAR, size > 8000 ? SQL_LONGVARCHAR : SQL_VARCHAR,
                                          size, 0, const_cast<char*>(v.strVal.data()), ind, &ind);
                    break;
                }
                b.texts.push_back(Utf8ToUtf16(v.strVal, ("parameter " + parameters[i].name).c_str()));
                std::u16string& t = b.texts.back();
                // The indicator counts bytes, not characters, so 3 UTF-16 units give 6. The long
                // type starts above 4000 units.
                ind = static_cast<SQLLEN>(t.size() * sizeof(SQLWCHAR));
                SQLULEN size = t.empty() ? 1 : t.size();
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_WCHAR, size > 4000 ? SQL_WLONGVARCHAR : SQL_WVARCHAR,
                                      size, 0, t.data(), ind, &ind);
                break;
            }
            case DBVT_I2:
            case DBVT_I4:
                // DBVT_I2 and DBVT_I4 go as 32-bit integers. DBVT_I8 and DBVT_UI4, whose values
                // can exceed INT32_MAX, go as 64-bit.
                b.int32s.push_back(static_cast<SQLINTEGER>(v.intVal));
                ind = 0;
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_SLONG, SQL_INTEGER, 10, 0, &b.int32s.back(), 0, &ind);
                break;
            case DBVT_I8:
            case DBVT_UI4:
                b.int64s.push_back(static_cast<SQLBIGINT>(v.intVal));
                ind = 0;
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_SBIGINT, SQL_BIGINT, 19, 0, &b.int64s.back(), 0, &ind);
                break;
            case DBVT_R4:
            case DBVT_R8:
                b.doubles.push_back(v.dblVal);
                ind = 0;
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_DOUBLE, SQL_DOUBLE, 15, 0, &b.doubles.back(), 0, &ind);
                break;
            case DBVT_NULL:
            case DBVT_EMPTY:
                // Untyped: the driver sends NULL, which every column type takes.
                ind = SQL_NULL_DATA;
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, 1, 0, nullptr, 0, &ind);
                break;
            case DBVT_DATE: {
                // The text form comes from KELDateToText, and an empty result marks a date it
                // cannot write.
                if (GetDatabaseType() == DBTYPE_POSTGRESQL) {
                    // psqlODBC garbles the type cast it writes for a timestamp parameter
                    // numbered above about 1000 ("::timestam"); as text the server
                    // reads the value as the column's type instead.
                    std::string text = KELDateToText(v.dblVal, true);
                    if (text.empty())
                        throw CKELException(KELCode::DatabaseError, "parameter " + parameters[i].name + " holds a date out of range");
                    b.texts.push_back(Utf8ToUtf16(text, "a date parameter"));
                    std::u16string& t = b.texts.back();
                    ind = static_cast<SQLLEN>(t.size() * sizeof(SQLWCHAR));
                    rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_WCHAR, SQL_WVARCHAR, t.size(), 0, t.data(), ind, &ind);
                    break;
                }
                KELDateParts p = PartsFromDateNumber(v.dblVal);
                SQL_TIMESTAMP_STRUCT ts{};
                ts.year = static_cast<SQLSMALLINT>(p.year);
                ts.month = static_cast<SQLUSMALLINT>(p.month);
                ts.day = static_cast<SQLUSMALLINT>(p.day);
                ts.hour = static_cast<SQLUSMALLINT>(p.hour);
                ts.minute = static_cast<SQLUSMALLINT>(p.minute);
                ts.second = static_cast<SQLUSMALLINT>(p.second);
                // ODBC fractions are in nanoseconds, so 250 ms becomes 250000000. Size 23 with
                // scale 3 matches "yyyy-mm-dd hh:mm:ss.fff".
                ts.fraction = static_cast<SQLUINTEGER>(p.millisecond) * 1000000;
                b.stamps.push_back(ts);
                ind = 0;
                rc = SQLBindParameter(st, number, SQL_PARAM_INPUT, SQL_C_TYPE_TIMESTAMP, SQL_TYPE_TIMESTAMP, 23, 3,
                                      &b.stamps.back(), 0, &ind);
                break;
            }
            default:
                // This throws without a log record, unlike a driver failure below.
                throw CKELException(KELCode::DatabaseError,
                                    "parameter " + parameters[i].name + " has a value type that cannot be bound");
            }
            if (!SQL_SUCCEEDED(rc)) {
                ThrowDatabaseError("CDatabaseWrapper::Execute",
                                   "binding parameter " + parameters[i].name + " failed: " + Diagnostic(SQL_HANDLE_STMT, st));
            }
        }
    }

    // The name is clamped like diagnostics because a truncated name reports its full length. SQL
    // types without a case here, such as character types, are read as text.
    static ColumnInfo Describe(SQLHSTMT st, SQLUSMALLINT column)
    {
        SQLWCHAR name[512];
        SQLSMALLINT nameLen = 0, type = 0, scale = 0, nullable = 0;
        SQLULEN size = 0;
        ColumnInfo info;
        if (!SQL_SUCCEEDED(SQLDescribeColW(st, column, name, 512, &nameLen, &type, &size, &scale, &nullable))) {
            ThrowDatabaseError("CDatabaseWrapper::Execute", Diagnostic(SQL_HANDLE_STMT, st));
        }
        if (nameLen > 511) nameLen = 511;
        info.label = Utf16ToUtf8(name, static_cast<size_t>(nameLen));
        info.scale = scale;
        switch (type) {
        case SQL_BIT: info.kind = FetchKind::Bit; info.vt = DBVT_BOOL; break;
        case SQL_TINYINT:
        case SQL_SMALLINT: info.kind = FetchKind::Integer; info.vt = DBVT_I2; break;
        case SQL_INTEGER: info.kind = FetchKind::Integer; info.vt = DBVT_I4; break;
        case SQL_BIGINT: info.kind = FetchKind::Integer; info.vt = DBVT_I8; break;
        case SQL_NUMERIC:
        case SQL_DECIMAL: info.kind = FetchKind::Numeric; break;
        case SQL_REAL:
        case SQL_FLOAT:
        case SQL_DOUBLE: info.kind = FetchKind::Real; info.vt = DBVT_R8; break;
        case SQL_DATE:
        case SQL_TIMESTAMP:
        case SQL_TYPE_DATE:
        case SQL_TYPE_TIMESTAMP: info.kind = FetchKind::Stamp; info.vt = DBVT_DATE; break;
        case SQL_BINARY:
        case SQL_VARBINARY:
        case SQL_LONGVARBINARY: info.kind = FetchKind::Binary; info.vt = DBVT_BINARY; break;
        default: info.kind = FetchKind::Text; info.vt = DBVT_BSTR; break;
        }
        return info;
    }

    void ReadError(SQLHSTMT st, const std::string& sql)
    {
        std::string diag = Diagnostic(SQL_HANDLE_STMT, st);
        CLog::Print(__FILE__, __LINE__, "CDatabaseWrapper::Execute", "errormsg", KELLogLevel::Error,
                    "reading the result failed: " + diag + "; statement: " + Abridged(sql) + KELHrText(KELCode::DatabaseError));
        throw CKELException(KELCode::DatabaseError, diag);
    }

    // Reads a long text or binary value in pieces; false for NULL.
    bool ReadPieces(SQLHSTMT st, SQLUSMALLINT column, bool wide, std::string& out, const std::string& sql)
    {
        char buffer[8192];
        std::u16string wideText;
        for (;;) {
            SQLLEN ind = 0;
            SQLRETURN rc = SQLGetData(st, column, wide ? SQL_C_WCHAR : SQL_C_BINARY, buffer, sizeof(buffer), &ind);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) ReadError(st, sql);
            if (ind == SQL_NULL_DATA) return false;
            // The driver ends wide data with a terminator, so one SQLWCHAR of the buffer is not
            // data. Binary data uses all 8192 bytes.
            size_t capacity = wide ? sizeof(buffer) - sizeof(SQLWCHAR) : sizeof(buffer);
            // A truncated piece reports the remaining total, or SQL_NO_TOTAL, so only the capacity
            // is counted. The last piece returns SQL_SUCCESS with its exact size. An empty value
            // returns true with empty out.
            size_t got = (rc == SQL_SUCCESS_WITH_INFO && (ind == SQL_NO_TOTAL || static_cast<size_t>(ind) > capacity))
                             ? capacity
                             : static_cast<size_t>(ind);
            if (wide) {
                wideText.append(reinterpret_cast<const char16_t*>(buffer), got / sizeof(SQLWCHAR));
            } else {
                out.append(buffer, got);
            }
            if (rc == SQL_SUCCESS) break;
        }
        // The pieces are joined as UTF-16 and converted once, so a surrogate pair split between
        // two pieces still decodes.
        if (wide) out = Utf16ToUtf8(reinterpret_cast<const SQLWCHAR*>(wideText.data()), wideText.size());
        return true;
    }

    // A NULL value returns a default-constructed DBVariantValue.
    DBVariantValue ReadValue(SQLHSTMT st, SQLUSMALLINT column, const ColumnInfo& info, const std::string& sql)
    {
        DBVariantValue v;
        SQLLEN ind = 0;
        switch (info.kind) {
        case FetchKind::Integer: {
            SQLBIGINT n = 0;
            // Every integer width is fetched as 64 bits, and the stored vt follows the column, for
            // example DBVT_I2 for SMALLINT.
            if (!SQL_SUCCEEDED(SQLGetData(st, column, SQL_C_SBIGINT, &n, sizeof(n), &ind))) ReadError(st, sql);
            if (ind == SQL_NULL_DATA) return v;
            v.vt = info.vt;
            v.intVal = n;
            return v;
        }
        case FetchKind::Bit: {
            unsigned char bit = 0;
            if (!SQL_SUCCEEDED(SQLGetData(st, column, SQL_C_BIT, &bit, sizeof(bit), &ind))) ReadError(st, sql);
            if (ind == SQL_NULL_DATA) return v;
            v.vt = DBVT_BOOL;
            v.boolVal = bit != 0;
            return v;
        }
        case FetchKind::Real: {
            double d = 0;
            if (!SQL_SUCCEEDED(SQLGetData(st, column, SQL_C_DOUBLE, &d, sizeof(d), &ind))) ReadError(st, sql);
            if (ind == SQL_NULL_DATA) return v;
            v.vt = DBVT_R8;
            v.dblVal = d;
            return v;
        }
        case FetchKind::Numeric: {
            std::string text;
            if (!ReadPieces(st, column, true, text, sql)) return v;
            DBVariantValue parsed;
            try {
                // The value is read as text so no digits are lost. Scale 0 tries a 64-bit integer
                // first, so "12345678901234567890" fails that and becomes DBVT_R8. Any other scale
                // goes straight to DBVT_R8.
                if (info.scale == 0) {
                    CDBVariantHelper::StringToVariant(text, DBVT_I8, parsed);
                    return parsed;
                }
            } catch (const CKELException&) {
                // beyond 64 bits: keep it as a floating-point number
            }
            CDBVariantHelper::StringToVariant(text, DBVT_R8, parsed);
            return parsed;
        }
        case FetchKind::Stamp: {
            SQL_TIMESTAMP_STRUCT ts{};
            if (!SQL_SUCCEEDED(SQLGetData(st, column, SQL_C_TYPE_TIMESTAMP, &ts, sizeof(ts), &ind))) ReadError(st, sql);
            if (ind == SQL_NULL_DATA) return v;
            KELDateParts p;
            p.year = ts.year;
            p.month = ts.month;
            p.day = ts.day;
            p.hour = ts.hour;
            p.minute = ts.minute;
            p.second = ts.second;
            p.millisecond = 0;
            try {
                // The nanoseconds become microseconds, so 123456789 gives 123456, and
                // DateNumberFromParts rounds them. A range error is rethrown naming the column.
                v.dblVal = DateNumberFromParts(p, static_cast<int>(ts.fraction / 1000));
            } catch (const CKELException&) {
                throw CKELException(KELCode::DatabaseError, "column [" + info.label + "] holds a date out of range");
            }
            v.vt = DBVT_DATE;
            return v;
        }
        case FetchKind::Binary: {
            std::string bytes;
            if (!ReadPieces(st, column, false, bytes, sql)) return v;
            return DBVariantValue::Binary(std::move(bytes));
        }
        case FetchKind::Text:
        default: {
            std::string text;
            if (!ReadPieces(st, column, true, text, sql)) return v;
            return DBVariantValue(std::move(text));
        }
        }
    }

    std::shared_ptr<CDBRecordset> ReadAll(SQLHSTMT st, SQLSMALLINT columns, const std::string& sql)
    {
        std::vector<ColumnInfo> infos;
        std::vector<std::string> labels;
        // All columns are described before fetching. Values are then read in ascending column
        // order, which SQLGetData requires of many drivers.
        for (SQLSMALLINT c = 1; c <= columns; ++c) {
            infos.push_back(Describe(st, static_cast<SQLUSMALLINT>(c)));
            labels.push_back(infos.back().label);
        }
        std::vector<std::vector<DBVariantValue>> rows;
        // Every row of the set is kept in memory before the recordset is built.
        for (;;) {
            SQLRETURN rc = SQLFetch(st);
            if (rc == SQL_NO_DATA) break;
            if (!SQL_SUCCEEDED(rc)) ReadError(st, sql);
            std::vector<DBVariantValue> row;
            row.reserve(infos.size());
            for (size_t c = 0; c < infos.size(); ++c) {
                row.push_back(ReadValue(st, static_cast<SQLUSMALLINT>(c + 1), infos[c], sql));
            }
            rows.push_back(std::move(row));
        }
        return std::make_shared<CDBRecordset>(std::move(labels), std::move(rows));
    }

    // m_dbc is owned by this object and freed in the destructor. m_inWork is true between a
    // successful BeginWork and the end of EndWork's second step.
    SQLHDBC m_dbc = SQL_NULL_HDBC;
    std::mutex m_odbcMutex;
    bool m_inWork = false;
};

}  // namespace

std::shared_ptr<CDBConnection> OpenOdbcConnection(const std::string& connectionString, const std::string& databaseType,
                                                  int32_t loginTimeoutSeconds)
{
    // If Open throws, the only owner is dropped here, and the destructor finds m_dbc null.
    auto connection = std::make_shared<COdbcConnection>(databaseType);
    connection->Open(connectionString, loginTimeoutSeconds);
    return connection;
}

}  // namespace keldb
