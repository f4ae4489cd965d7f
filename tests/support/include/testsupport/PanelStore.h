#pragma once
// Helpers for the tests of the panel's SQL stores (programs that link the
// panel's packages): a logger whose records the test reads, a fresh PostgreSQL
// database with the store's tables and a dedicated connection to it, and a
// recording Conner. The recording Conner serves the golden texts of the
// databases that cannot run here and, wrapped around a real connection, counts
// what reaches PostgreSQL.
#include "pkg/log/Logger.h"
#include "pkg/rdb/Odbc.h"

#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace testsupport {

// The records a logger wrote, as parsed JSON objects.
struct LogCapture {
    std::vector<nlohmann::json> records;
    logging::LoggerPtr logger = std::make_shared<logging::Logger>(logging::Logger::Options{
        [this](std::string_view line) { records.push_back(nlohmann::json::parse(line)); }, nullptr, nullptr});

    // "msg" of each record, in order.
    std::vector<std::string> Messages() const
    {
        std::vector<std::string> out;
        for (const auto& r : records) out.push_back(r.value("msg", ""));
        return out;
    }
};

// A fresh database (its target login's) with the tables the schema text makes,
// and one dedicated connection to it.
class StoreDb {
public:
    explicit StoreDb(const std::string& schemaSql)
    {
        pg.Target().Exec(schemaSql);
        auto db = rdb::DB::Open(pg.TargetConnectionString());
        EXPECT_FALSE(db.err) << db.err.Text();
        m_db = db.value;
        auto conn = m_db->GetConn();
        EXPECT_FALSE(conn.err) << conn.err.Text();
        m_conn = conn.value;
    }

    rdb::Conner& Conner() { return *m_conn; }
    rdb::Conn& Conn() { return *m_conn; }

    PgDatabase pg;
    LogCapture log;

private:
    std::shared_ptr<rdb::DB> m_db;
    std::shared_ptr<rdb::Conn> m_conn;
};

// A Conner that records each statement with its values. Alone it answers
// queries with the scripted result sets in turn (an empty one when none is
// left); around a real Conner it passes every statement on and answers what that
// one answers. A statement that `fail` picks is refused with `failure` and not
// passed on.
class RecordingConner : public rdb::Conner {
public:
    struct Call {
        std::string sql;
        std::vector<std::string> args;  // texts as 'text', integers bare, NULL as NULL
    };
    std::vector<Call> calls;
    std::deque<rdb::Rows> results;
    std::function<bool(const std::string& sql)> fail;
    errorhandler::Error failure = errorhandler::Error::New("injected failure");

    RecordingConner() = default;
    explicit RecordingConner(rdb::Conner& inner) : m_inner(&inner) {}

    errorhandler::Result<rdb::ExecResult> ExecContext(const std::string& sql, const rdb::Args& args = {}) override
    {
        Record(sql, args);
        if (fail && fail(sql)) return failure;
        if (m_inner) return m_inner->ExecContext(sql, args);
        return rdb::ExecResult{};
    }
    errorhandler::Result<rdb::Rows> QueryContext(const std::string& sql, const rdb::Args& args = {}) override
    {
        Record(sql, args);
        if (fail && fail(sql)) return failure;
        if (m_inner) return m_inner->QueryContext(sql, args);
        if (results.empty()) return rdb::Rows{};
        rdb::Rows rows = std::move(results.front());
        results.pop_front();
        return rows;
    }
    // A scripted result set of one column per value.
    void Answer(std::vector<std::string> columns, std::vector<std::vector<std::optional<std::string>>> rows)
    {
        rdb::Rows r;
        r.MutableColumns() = std::move(columns);
        r.MutableRows() = std::move(rows);
        results.push_back(std::move(r));
    }

private:
    void Record(const std::string& sql, const rdb::Args& args)
    {
        Call call{sql, {}};
        for (const auto& a : args) {
            const auto& v = a.Get();
            if (auto* s = std::get_if<std::string>(&v)) {
                call.args.push_back("'" + *s + "'");
            } else if (auto* i = std::get_if<int64_t>(&v)) {
                call.args.push_back(std::to_string(*i));
            } else {
                call.args.push_back("NULL");
            }
        }
        calls.push_back(std::move(call));
    }

    rdb::Conner* m_inner = nullptr;
};

}  // namespace testsupport
