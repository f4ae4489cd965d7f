#pragma once
// A connection for golden-text tests of SQL that cannot run here (SQL Server, Oracle):
// every statement (text and bound parameters) is captured, nothing is sent anywhere,
// and queries answer with results scripted in advance.
//
//   auto conn = CRecordingConnection::Create(DBTYPE_ORACLE);
//   conn->PushResult({"cnt"}, {{int64_t(3)}});          // answer of the next query
//   ...code under test runs CDatabaseWrapper statements on conn...
//   EXPECT_EQ(conn->Texts(), (std::vector<std::string>{"SELECT count(*) from T_A"}));
//   EXPECT_EQ(conn->Statements()[0].parameters.size(), 0u);
#include "kel/database.h"

#include <deque>
#include <string>
#include <vector>

struct RecordedStatement {
    std::string sql;
    std::vector<DBParameter> parameters;
    bool query = false;  // run through ExecuteSQLResult
};

class CRecordingConnection : public CDBConnection {
public:
    // The database kind name defaults to the configured spelling of the type
    // ("SQLServer", "ORACLE", "PostgreSQL").
    static std::shared_ptr<CRecordingConnection> Create(DBType type, const std::string& typeName = std::string());

    // Every statement run so far, in order.
    std::vector<RecordedStatement> Statements() const;
    // Only their texts.
    std::vector<std::string> Texts() const;
    // "begin", "commit" and "rollback" of the database unit of work, in order
    // (nested levels of a transaction do not reach the database).
    std::vector<std::string> TransactionEvents() const;
    void Clear();

    // Queues the answer of the next query; queries without a queued answer get an
    // empty result (no columns, no rows). Statements run with ExecuteSQL take none.
    void PushResult(std::vector<std::string> columns, std::vector<std::vector<DBVariantValue>> rows);
    void PushResult(std::shared_ptr<CDBRecordset> result);
    // The next statement (of either kind) is refused with this driver message.
    void FailNextStatement(const std::string& message);
    // The next begin / commit of a unit of work is refused with this driver message.
    void FailNextBegin(const std::string& message);
    void FailNextCommit(const std::string& message);

protected:
    explicit CRecordingConnection(const std::string& typeName);
    std::shared_ptr<CDBRecordset> DoExecute(const std::string& sql, const std::vector<DBParameter>& parameters,
                                            bool wantResult) override;
    void BeginWork() override;
    void EndWork(bool commit) override;

private:
    mutable std::mutex m_recordMutex;
    std::vector<RecordedStatement> m_statements;
    std::vector<std::string> m_events;
    std::deque<std::shared_ptr<CDBRecordset>> m_results;
    std::deque<std::string> m_failures;
    std::deque<std::string> m_beginFailures;
    std::deque<std::string> m_commitFailures;
};
