/*
 * Gives ODBC access to the PostgreSQL server named by the environment and to a throwaway database
 * per test. OdbcSession owns one environment and one connection handle; it runs SQL and returns
 * every result set as rows of optional strings, with SQL NULL as nullopt. PgDatabase creates a
 * randomly named database owned by a target role, plus a legacy role with its own schema whose
 * future tables the target role may read. It opens admin, legacy and target sessions on first use
 * and drops the database and roles when destroyed.
 */
#include "testsupport/PgDatabase.h"

#include "testsupport/Env.h"

#include <sql.h>
#include <sqlext.h>

#include <mutex>
#include <stdexcept>

namespace testsupport {

namespace {

// Collects every diagnostic record, numbered from 1, as "[state] text", joined by "; ", until
// SQLGetDiagRec stops returning SQL_SUCCESS. The state buffer holds five characters and a NUL.
std::string Diagnostic(SQLSMALLINT type, SQLHANDLE handle)
{
    std::string all;
    SQLCHAR state[6];
    SQLCHAR text[1024];
    SQLINTEGER native = 0;
    SQLSMALLINT len = 0;
    for (SQLSMALLINT i = 1; SQLGetDiagRec(type, handle, i, state, &native, text, sizeof(text), &len) == SQL_SUCCESS; ++i) {
        if (!all.empty()) all += "; ";
        all += "[" + std::string(reinterpret_cast<char*>(state)) + "] " + reinterpret_cast<char*>(text);
    }
    return all;
}

void Check(SQLRETURN rc, SQLSMALLINT type, SQLHANDLE handle, const std::string& what)
{
    // SQL_NO_DATA counts as success here, for example a statement that affects no rows.
    if (rc == SQL_SUCCESS || rc == SQL_SUCCESS_WITH_INFO || rc == SQL_NO_DATA) return;
    throw std::runtime_error(what + ": " + Diagnostic(type, handle));
}

const PgServer& Server()
{
    // The server settings are read once, on first use, and throw then if a required variable is
    // missing.
    static PgServer s = GetPgServer();
    return s;
}

// CREATE/DROP DATABASE and ROLE are cluster-wide; serialise them inside one process.
std::mutex g_clusterMutex;

}  // namespace

OdbcSession::OdbcSession(const std::string& cs)
{
    SQLHENV env = SQL_NULL_HENV;
    SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &env);
    SQLSetEnvAttr(env, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
    SQLHDBC dbc = SQL_NULL_HDBC;
    SQLAllocHandle(SQL_HANDLE_DBC, env, &dbc);
    m_env = env;
    m_dbc = dbc;
    SQLCHAR out[1024];
    SQLSMALLINT outLen = 0;
    // SQL_DRIVER_NOPROMPT makes the driver fail instead of asking for missing connection details.
    SQLRETURN rc = SQLDriverConnect(dbc, nullptr, (SQLCHAR*)cs.c_str(), SQL_NTS, out, sizeof(out), &outLen, SQL_DRIVER_NOPROMPT);
    // A throwing constructor never runs the destructor, so the handles are freed here and the
    // members nulled.
    if (!SQL_SUCCEEDED(rc)) {
        std::string diag = Diagnostic(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, dbc);
        SQLFreeHandle(SQL_HANDLE_ENV, env);
        m_dbc = m_env = nullptr;
        throw std::runtime_error("test connection failed: " + diag);
    }
}

OdbcSession::~OdbcSession()
{
    if (m_dbc) {
        SQLDisconnect(m_dbc);
        SQLFreeHandle(SQL_HANDLE_DBC, m_dbc);
    }
    if (m_env) SQLFreeHandle(SQL_HANDLE_ENV, m_env);
}

// Runs through Query and discards any rows.
void OdbcSession::Exec(const std::string& sql)
{
    Query(sql);
}

Rows OdbcSession::Query(const std::string& sql)
{
    SQLHSTMT st = SQL_NULL_HSTMT;
    Check(SQLAllocHandle(SQL_HANDLE_STMT, m_dbc, &st), SQL_HANDLE_DBC, m_dbc, "alloc statement");
    // The guard frees the statement on every exit, including exceptions thrown by Check.
    struct Free {
        SQLHSTMT s;
        ~Free() { SQLFreeHandle(SQL_HANDLE_STMT, s); }
    } guard{st};
    Check(SQLExecDirect(st, (SQLCHAR*)sql.c_str(), SQL_NTS), SQL_HANDLE_STMT, st, "test SQL failed: " + sql);
    Rows rows;
    // Walks every result set via SQLMoreResults. A result with no columns, such as DDL, is
    // skipped: continue jumps to the loop condition.
    do {
        SQLSMALLINT cols = 0;
        SQLNumResultCols(st, &cols);
        if (cols == 0) continue;
        while (SQL_SUCCEEDED(SQLFetch(st))) {
            Row row;
            for (SQLSMALLINT c = 1; c <= cols; ++c) {
                std::string value;
                char buf[4096];
                SQLLEN ind = 0;
                bool isNull = false;
                // Reads each column in 4096-byte pieces; SQL_SUCCESS_WITH_INFO means the piece was
                // truncated, so reading goes on. Each full piece holds 4095 bytes plus NUL, so a
                // 5000-byte value arrives as 4095 and then 905 bytes.
                for (;;) {
                    SQLRETURN rc = SQLGetData(st, c, SQL_C_CHAR, buf, sizeof(buf), &ind);
                    if (rc == SQL_NO_DATA) break;
                    Check(rc, SQL_HANDLE_STMT, st, "read column");
                    if (ind == SQL_NULL_DATA) {
                        isNull = true;
                        break;
                    }
                    // When the total is unknown or larger than the buffer, the buffer was filled
                    // up to its NUL.
                    size_t got = (ind == SQL_NO_TOTAL || ind >= (SQLLEN)sizeof(buf)) ? sizeof(buf) - 1 : (size_t)ind;
                    value.append(buf, got);
                    if (rc == SQL_SUCCESS) break;
                }
                row.push_back(isNull ? std::nullopt : std::optional<std::string>(value));
            }
            rows.push_back(std::move(row));
        }
    } while (SQL_SUCCEEDED(SQLMoreResults(st)));
    return rows;
}

std::optional<std::string> OdbcSession::Scalar(const std::string& sql)
{
    Rows r = Query(sql);
    // An empty result, a row without columns, or a NULL first cell all give nullopt.
    if (r.empty() || r[0].empty()) return std::nullopt;
    return r[0][0];
}

// For each table owned by the session user, stores "rowcount md5", where the digest covers all
// rows sorted by their text form. An empty table gives "0 " because coalesce turns the null digest
// into ''.
std::map<std::string, std::string> OdbcSession::TableDigests()
{
    std::map<std::string, std::string> digests;
    for (const Row& table : Query("SELECT tablename FROM pg_tables WHERE tableowner = current_user"))
        digests[*table[0]] = Scalar("SELECT count(*) || ' ' || coalesce(md5(string_agg(t::text, ',' ORDER BY t::text)), '') "
                                    "FROM \"" + *table[0] + "\" t")
                                 .value_or("");
    return digests;
}

std::string PgDatabase::ConnectionString(const std::string& db, const std::string& user, const std::string& password)
{
    const PgServer& s = Server();
    // The password is wrapped in braces, so a semicolon inside it does not end the attribute.
    return "Driver={" + s.odbcDriver + "};Server=" + s.host + ";Port=" + std::to_string(s.port) + ";Database=" + db +
           ";Uid=" + user + ";Pwd={" + password + "};";
}

PgDatabase::PgDatabase()
{
    // Both role names share the database's suffix. Each role gets its own fresh password.
    std::string sfx = RandomSuffix(10);
    m_db = "t_" + sfx;
    m_legacyUser = "plm2024_" + sfx;
    m_targetUser = "plmnew_" + sfx;
    m_legacyPassword = NewTestPassword("Lg_");
    m_targetPassword = NewTestPassword("Tg_");
    {
        // Role and database creation run under the cluster mutex on the postgres database, because
        // the new database does not exist yet.
        std::lock_guard<std::mutex> lock(g_clusterMutex);
        OdbcSession admin(ConnectionString("postgres", AdminUser(), AdminPassword()));
        admin.Exec("CREATE ROLE " + m_legacyUser + " LOGIN PASSWORD '" + m_legacyPassword + "'");
        admin.Exec("CREATE ROLE " + m_targetUser + " LOGIN PASSWORD '" + m_targetPassword + "'");
        admin.Exec("CREATE DATABASE " + m_db + " OWNER " + m_targetUser);
    }
    // The remaining grants run over an admin session on the new database, outside the lock.
    OdbcSession& a = Admin();
    a.Exec("REVOKE ALL ON DATABASE " + m_db + " FROM PUBLIC");
    a.Exec("GRANT CONNECT, TEMPORARY ON DATABASE " + m_db + " TO " + m_legacyUser);
    a.Exec("CREATE SCHEMA " + m_legacyUser + " AUTHORIZATION " + m_legacyUser);
    a.Exec("GRANT USAGE ON SCHEMA " + m_legacyUser + " TO " + m_targetUser);
    a.Exec("ALTER DEFAULT PRIVILEGES FOR ROLE " + m_legacyUser + " IN SCHEMA " + m_legacyUser + " GRANT SELECT ON TABLES TO " +
           m_targetUser);
}

PgDatabase::~PgDatabase()
{
    // All sessions into the database are closed first. WITH (FORCE) ends any connections that
    // remain before the drop.
    m_admin.reset();
    m_legacy.reset();
    m_target.reset();
    try {
        std::lock_guard<std::mutex> lock(g_clusterMutex);
        OdbcSession admin(ConnectionString("postgres", AdminUser(), AdminPassword()));
        admin.Exec("DROP DATABASE IF EXISTS " + m_db + " WITH (FORCE)");
        admin.Exec("DROP ROLE IF EXISTS " + m_legacyUser);
        admin.Exec("DROP ROLE IF EXISTS " + m_targetUser);
    } catch (...) {
        // The cluster is thrown away after the run anyway.
    }
}

const std::string& PgDatabase::Host() const { return Server().host; }
int PgDatabase::Port() const { return Server().port; }
const std::string& PgDatabase::AdminUser() const { return Server().adminUser; }
const std::string& PgDatabase::AdminPassword() const { return Server().adminPassword; }

std::string PgDatabase::LegacyConnectionString() const { return ConnectionString(m_db, m_legacyUser, m_legacyPassword); }
std::string PgDatabase::TargetConnectionString() const { return ConnectionString(m_db, m_targetUser, m_targetPassword); }
std::string PgDatabase::AdminConnectionString() const { return ConnectionString(m_db, AdminUser(), AdminPassword()); }

// Each session is opened on first call and then reused until the PgDatabase is destroyed.
OdbcSession& PgDatabase::Admin()
{
    if (!m_admin) m_admin = std::make_unique<OdbcSession>(AdminConnectionString());
    return *m_admin;
}
OdbcSession& PgDatabase::Legacy()
{
    if (!m_legacy) m_legacy = std::make_unique<OdbcSession>(LegacyConnectionString());
    return *m_legacy;
}
OdbcSession& PgDatabase::Target()
{
    if (!m_target) m_target = std::make_unique<OdbcSession>(TargetConnectionString());
    return *m_target;
}

}  // namespace testsupport
