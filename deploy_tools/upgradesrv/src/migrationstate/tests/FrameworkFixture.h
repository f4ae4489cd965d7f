#pragma once
// Shared set-up of the framework's tests: a workspace with the test keys, a
// PostgreSQL database in the installation's shape (2024 login and target
// login, the person class's table and the released metadata elements), and
// upgrade-context JSON texts as the control panel writes them.
#include "kel/context.h"
#include "kel/json.h"
#include "testsupport/Env.h"
#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace fwtest {

using testsupport::CodeOf;
using testsupport::LogCapture;
using testsupport::LogRecord;

inline nlohmann::ordered_json LegacyDbCfg(const testsupport::PgDatabase& db, const std::string& placeholder = "${windows_driver}")
{
    return nlohmann::ordered_json::parse(testsupport::LegacyDbConfig(db, placeholder));
}

inline nlohmann::ordered_json Context(const testsupport::PgDatabase& db, const std::string& version = "9.0.1")
{
    return nlohmann::ordered_json::parse(testsupport::UpgradeContext(db, version));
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

}  // namespace fwtest
