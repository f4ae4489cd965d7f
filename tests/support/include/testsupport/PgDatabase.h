#pragma once
// A throwaway PostgreSQL database in the shape of an installation:
//  - a 2024 login that owns a schema of its own name holding the 2024 tables
//    (bare names resolve through its search path);
//  - a target login that owns the database, the new tables, middle tables and
//    sequences, and may read the 2024 schema.
// Every instance has its own database and logins, so tests run in parallel.
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace testsupport {

using Row = std::vector<std::optional<std::string>>;
using Rows = std::vector<Row>;

// A plain ODBC connection for setting up and inspecting test data.
class OdbcSession {
public:
    explicit OdbcSession(const std::string& connectionString);
    ~OdbcSession();
    OdbcSession(const OdbcSession&) = delete;
    OdbcSession& operator=(const OdbcSession&) = delete;
    // Runs a statement (or a ";"-separated list); throws std::runtime_error with
    // the driver's diagnostic when refused.
    void Exec(const std::string& sql);
    Rows Query(const std::string& sql);
    // First column of the first row, or nullopt when there is no row / NULL.
    std::optional<std::string> Scalar(const std::string& sql);
    // Each table the login owns, with its row count and a digest of its rows
    // that does not depend on their order: equal maps, unchanged tables.
    std::map<std::string, std::string> TableDigests();

private:
    void* m_env = nullptr;
    void* m_dbc = nullptr;
};

class PgDatabase {
public:
    PgDatabase();
    ~PgDatabase();
    PgDatabase(const PgDatabase&) = delete;
    PgDatabase& operator=(const PgDatabase&) = delete;

    const std::string& Name() const { return m_db; }
    const std::string& LegacyUser() const { return m_legacyUser; }    // also its schema name
    const std::string& LegacyPassword() const { return m_legacyPassword; }
    const std::string& TargetUser() const { return m_targetUser; }
    const std::string& TargetPassword() const { return m_targetPassword; }
    const std::string& Host() const;
    int Port() const;
    const std::string& AdminUser() const;
    const std::string& AdminPassword() const;

    std::string LegacyConnectionString() const;
    std::string TargetConnectionString() const;
    std::string AdminConnectionString() const;  // admin, connected to this database
    static std::string ConnectionString(const std::string& db, const std::string& user, const std::string& password);

    // Sessions as each login (created on first use, kept for the fixture's life).
    OdbcSession& Admin();
    OdbcSession& Legacy();
    OdbcSession& Target();

private:
    std::string m_db, m_legacyUser, m_legacyPassword, m_targetUser, m_targetPassword;
    std::unique_ptr<OdbcSession> m_admin, m_legacy, m_target;
};

}  // namespace testsupport
