// The recording connection for golden-text tests.
#include "kel/database_recording.h"

namespace {

// Maps the three supported DBType values to their kind names. Any other type yields an empty
// string, which Create then checks through ParseDBType like any other name.
std::string DefaultTypeName(DBType type)
{
    switch (type) {
    case DBTYPE_SQLSERVER: return "SQLServer";
    case DBTYPE_ORACLE: return "ORACLE";
    case DBTYPE_POSTGRESQL: return "PostgreSQL";
    default: return std::string();
    }
}

}  // namespace

// The chosen name must parse back to the same DBType, so a connection's name and type always
// agree. For example, DBTYPE_ORACLE with an empty typeName takes "ORACLE" and passes only if
// ParseDBType("ORACLE") returns DBTYPE_ORACLE. A mismatch throws DatabaseError naming both the
// name and the numeric type.
std::shared_ptr<CRecordingConnection> CRecordingConnection::Create(DBType type, const std::string& typeName)
{
    std::string name = typeName.empty() ? DefaultTypeName(type) : typeName;
    if (CDatabaseMgr::ParseDBType(name) != type) {
        throw CKELException(KELCode::DatabaseError, "database kind name [" + name + "] does not name type " +
                                                        std::to_string(static_cast<int>(type)));
    }
    return std::shared_ptr<CRecordingConnection>(new CRecordingConnection(name));
}

CRecordingConnection::CRecordingConnection(const std::string& typeName) : CDBConnection(typeName) {}

// Returns a copy taken under the lock, so a test can inspect the log while other threads keep
// executing statements.
std::vector<RecordedStatement> CRecordingConnection::Statements() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_statements;
}

// Keeps only the SQL text of each recorded statement, in execution order.
std::vector<std::string> CRecordingConnection::Texts() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    std::vector<std::string> texts;
    for (const RecordedStatement& s : m_statements) texts.push_back(s.sql);
    return texts;
}

std::vector<std::string> CRecordingConnection::TransactionEvents() const
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    return m_events;
}

// Empties the statement log, the event log, the queued results and the queued statement failures.
// Queued begin and commit failures are left in place.
void CRecordingConnection::Clear()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_statements.clear();
    m_events.clear();
    m_results.clear();
    m_failures.clear();
}

// A row whose width differs from the column count makes the CDBRecordset constructor throw before
// anything is queued.
void CRecordingConnection::PushResult(std::vector<std::string> columns, std::vector<std::vector<DBVariantValue>> rows)
{
    PushResult(std::make_shared<CDBRecordset>(std::move(columns), std::move(rows)));
}

// Results are answered first in, first out. A null pointer is queued as an empty recordset, so
// each entry still answers exactly one statement that wants a result.
void CRecordingConnection::PushResult(std::shared_ptr<CDBRecordset> result)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_results.push_back(result ? std::move(result) : std::make_shared<CDBRecordset>());
}

// Each queued message fails exactly one later DoExecute, in the order the messages were queued.
void CRecordingConnection::FailNextStatement(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_failures.push_back(message);
}

void CRecordingConnection::FailNextBegin(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_beginFailures.push_back(message);
}

void CRecordingConnection::FailNextCommit(const std::string& message)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_commitFailures.push_back(message);
}

// The statement is recorded before any failure check, so failed statements also appear in
// Statements(). Queued failures are consumed by every statement. Queued results are consumed only
// when wantResult is set. An empty result queue yields an empty recordset rather than null.
std::shared_ptr<CDBRecordset> CRecordingConnection::DoExecute(const std::string& sql,
                                                              const std::vector<DBParameter>& parameters, bool wantResult)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    m_statements.push_back({sql, parameters, wantResult});
    if (!m_failures.empty()) {
        std::string message = m_failures.front();
        m_failures.pop_front();
        throw CKELException(KELCode::DatabaseError, message);
    }
    if (!wantResult) return nullptr;
    if (m_results.empty()) return std::make_shared<CDBRecordset>();
    std::shared_ptr<CDBRecordset> result = m_results.front();
    m_results.pop_front();
    return result;
}

// A refused begin is still logged as "begin refused" before the throw, so the event log shows
// every attempt.
void CRecordingConnection::BeginWork()
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (!m_beginFailures.empty()) {
        std::string message = m_beginFailures.front();
        m_beginFailures.pop_front();
        m_events.push_back("begin refused");
        throw CKELException(KELCode::DatabaseError, message);
    }
    m_events.push_back("begin");
}

// Only commits can be refused; a rollback always logs "rollback". After FailNextCommit("x"),
// BeginWork and then EndWork(true) leave the events ["begin", "commit refused"] and throw
// DatabaseError with "x".
void CRecordingConnection::EndWork(bool commit)
{
    std::lock_guard<std::mutex> lock(m_recordMutex);
    if (commit && !m_commitFailures.empty()) {
        std::string message = m_commitFailures.front();
        m_commitFailures.pop_front();
        m_events.push_back("commit refused");
        throw CKELException(KELCode::DatabaseError, message);
    }
    m_events.push_back(commit ? "commit" : "rollback");
}
