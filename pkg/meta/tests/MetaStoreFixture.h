#pragma once
// Test helpers of the element store: a fresh PostgreSQL configuration database
// with the metadata tables, a dedicated connection as the store's Conner, a
// logger whose records the test reads, and a recording Conner for the SQL of
// the databases that cannot run here.
#include "pkg/log/Logger.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/Odbc.h"

#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <deque>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace metatest {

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

inline std::string ReadFixture(const std::string& relative)
{
    std::ifstream in(std::filesystem::path(UPGRADE_FIXTURES_DIR) / relative, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A configuration database in the shape the store expects, on PostgreSQL.
class MetaDb {
public:
    MetaDb()
    {
        pg.Target().Exec(ReadFixture("meta_store/schema.sql"));
        auto db = rdb::DB::Open(pg.TargetConnectionString());
        EXPECT_FALSE(db.err) << db.err.Text();
        m_db = db.value;
        auto conn = m_db->GetConn();
        EXPECT_FALSE(conn.err) << conn.err.Text();
        m_conn = conn.value;
        meta::CurrentDatabaseType = meta::kPostgreSQL;
    }

    rdb::Conner& Conner() { return *m_conn; }
    rdb::Conn& Conn() { return *m_conn; }

    // Stores a row as another writer would: the document as given.
    void Insert(const std::string& state, int64_t owner, const std::string& type, const std::string& name,
                const std::string& document, const std::string& creator = "'test'",
                const std::string& created = "'2024-03-05 14:07:09'", const std::string& modifier = "''",
                const std::string& modified = "'0001-01-01 00:00:00'")
    {
        auto r = m_conn->ExecContext("INSERT INTO meta_element VALUES (?, ?, " + creator + ", " + created + ", " +
                                         modifier + ", " + modified + ", ?, ?, ?)",
                                     {state, owner, type, name, document});
        ASSERT_FALSE(r.err) << r.err.Text();
    }
    void InsertLink(int64_t owner, const std::string& domain, const std::string& memberType, const std::string& member)
    {
        auto r = m_conn->ExecContext(
            "INSERT INTO meta_element_link (owner_type, element_type, rolea_internal_name, rolea_element_type, "
            "roleb_internal_name, roleb_element_type) VALUES (?, ?, ?, 'domain', ?, ?)",
            {owner, "DomainTo" + memberType, domain, member, memberType});
        ASSERT_FALSE(r.err) << r.err.Text();
    }

    testsupport::PgDatabase pg;
    LogCapture log;

private:
    std::shared_ptr<rdb::DB> m_db;
    std::shared_ptr<rdb::Conn> m_conn;
};

// A Conner that records each statement with its values and answers queries
// with the scripted result sets in turn (an empty one when none is left).
class RecordingConner : public rdb::Conner {
public:
    struct Call {
        std::string sql;
        std::vector<std::string> args;  // texts as 'text', integers bare, NULL as NULL
    };
    std::vector<Call> calls;
    std::deque<rdb::Rows> results;

    errorhandler::Result<rdb::ExecResult> ExecContext(const std::string& sql, const rdb::Args& args = {}) override
    {
        Record(sql, args);
        return rdb::ExecResult{};
    }
    errorhandler::Result<rdb::Rows> QueryContext(const std::string& sql, const rdb::Args& args = {}) override
    {
        Record(sql, args);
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
};

}  // namespace metatest
