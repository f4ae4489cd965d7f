#pragma once
// Shared set-up of the framework's tests: a workspace with the test keys, a
// PostgreSQL database in the installation's shape (2024 login and target
// login, the person class's table and the released metadata elements), and
// upgrade-context JSON texts as the control panel writes them.
#include "kel/context.h"
#include "kel/json.h"
#include "kel/log.h"
#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <mutex>

namespace fwtest {

struct LogRecord {
    std::string function, key, text;
    int level = 0;
};

// Collects the platform log while alive.
class LogCapture {
public:
    LogCapture() { CLog::SetObserver(&Observe, this); }
    ~LogCapture() { CLog::SetObserver(nullptr, nullptr); }
    std::vector<LogRecord> Records(const std::string& key = "")
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        std::vector<LogRecord> out;
        for (const auto& r : m_records)
            if (key.empty() || r.key == key) out.push_back(r);
        return out;
    }

private:
    static void Observe(const char*, int, const char* function, const char* key, int level, const std::string& text, void* self)
    {
        auto* capture = static_cast<LogCapture*>(self);
        std::lock_guard<std::mutex> lock(capture->m_mutex);
        capture->m_records.push_back({function ? function : "", key ? key : "", text, level});
    }
    std::mutex m_mutex;
    std::vector<LogRecord> m_records;
};

inline nlohmann::ordered_json LegacyDbCfg(const testsupport::PgDatabase& db, const std::string& placeholder = "${windows_driver}")
{
    nlohmann::ordered_json param = {
        {"windows_connection_string", "Driver={" + placeholder + "};Server=" + db.Host() + ";Port=" +
                                          std::to_string(db.Port()) + ";Database=" + db.Name() + ";"},
        {"linux_connection_string", ""},
        {"connection_timeout", 120},
        {"dsn", "PLM"},
        {"pwd", db.LegacyPassword()},
        {"query_timeout", 120},
        {"uid", db.LegacyUser()},
        {"charset", ""},
        {"character_code", ""},
        {"connection_string_for_dotnet", ""},
        {"driver", ""}};
    return {{"connection_mode", "ODBC"}, {"connection_param", param}, {"database_type", "PostgreSQL"}};
}

inline nlohmann::ordered_json Context(const testsupport::PgDatabase& db, const std::string& version = "9.0.1")
{
    return {{"version", version},
            {"db_cfg", LegacyDbCfg(db)},
            {"db_user", db.LegacyUser()},
            {"db_name", db.Name()},
            {"user", {{"internal_name", "person"}, {"object_id", 9007199254740991LL}, {"name", "upgrade"}}},
            {"lang", "zh-cn"},
            {"param", {{"state", 0}, {"from", ""}, {"to", ""}}}};
}

inline CJsonObject Json(const nlohmann::ordered_json& j)
{
    CJsonObject o;
    o.CreateFrom(j.dump());
    return o;
}

// Pre-initialises the process-wide context with the workspace and the ODBC
// driver only (what the migration state needs); the whole engine start is
// testsupport::PlatformContext.
inline void PreInitialize(const std::string& root)
{
    CGlobalContextSettings settings;
    settings.rootPath = root;
    settings.databaseDriver = testsupport::GetPgServer().odbcDriver;
    CGlobalContext::Instance().PreInitialize(settings);
}

inline void CreatePersonTable(testsupport::PgDatabase& db)
{
    db.Target().Exec(
        "CREATE TABLE plm_person (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, "
        "name varchar(128), person_type varchar(32), login_count integer, disabled boolean)");
    testsupport::InstallMetaElements(db.Target(), testsupport::MetaElementFixtures());
}

}  // namespace fwtest
