/*
 * Builds and tears down the installation shared by the step tests. The constructor fills the
 * workspace, etcd and database in order and then starts serving the engine. After that, Post sends
 * requests to it, and the other methods rewrite the 2024 record or the strategy file between
 * requests. Any setup failure throws std::runtime_error.
 */
#include "StepEnvironment.h"

#include "Installation.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"
#include "testsupport/Env.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace paneltest {

StepEnvironment::StepEnvironment()
{
    // The copied folder and the etcd version both say 9.0.1; VersionFolder returns the same path.
    testsupport::CopyTree(FixturePath("strategy_workspace/install/upgrade/supported_version/9.0.1"), VersionFolder());
    WriteServerType(ws);
    ws.UseEtcd(etcd);
    etcd.Put("/vorn/plm/upgrade/version", "9.0.1");
    etcd.Put("/vorn/plm/installed/platform/preferred_language", "en-us");
    etcd.Put("/vorn/plm/installed/platform/supportted_languages", R"({"supportted_languages": ["zh-cn", "en-us"]})");
    // The 2024 record holds the password in its stored form, so it is encrypted here before
    // PutLegacyDatabase writes it.
    auto stored = setupkit::encrypt::Encrypt(db.LegacyPassword());
    if (stored.err) throw std::runtime_error("cannot encrypt: " + stored.err.Text());
    PutLegacyDatabase(stored.value);
    etcd.Put("/vorn/plm/runtime/global/config_datasource",
             testsupport::PgConnectionRecord(ws.Root().string(), db, db.TargetUser(), db.TargetPassword()));
    PutBusinessDb(etcd, db);

    db.Target().Exec(testsupport::ReadFile(FixturePath("meta_store/schema.sql")));
    testsupport::CreateFixturePackageTables(db);
    testsupport::CreatePersonClass(db.Target());
    // This row is the acting user the steps read back from the target database; without it they
    // fail.
    db.Target().Exec("INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'svc', 'system', 0, false)");
    platform = std::make_unique<testsupport::PlatformContext>(ws.Root().string(), db);

    // Init returns an error value, so true means the table failed to load. The router is set on
    // the engine before Serving starts it, and ready is checked so no test runs against a server
    // that did not come up.
    if (setupkit::db::Init()) throw std::runtime_error("the database-type table cannot be loaded");
    web::SetMode(web::Mode::Release);
    upgrade_api::SetServiceRouter(engine);
    serving = std::make_unique<webtest::Serving>(engine);
    if (!serving->ready) throw std::runtime_error("the panel does not serve");
}

// Stops serving explicitly in the destructor body, before any member is destroyed.
StepEnvironment::~StepEnvironment() { serving.reset(); }

httplib::Result StepEnvironment::Post(const std::string& route, const std::string& body)
{
    httplib::Client client("127.0.0.1", serving->port);
    // A 300-second read timeout lets long steps finish before the client gives up.
    client.set_read_timeout(300, 0);
    return client.Post(("/api/upgrade/" + route).c_str(), body, "application/json");
}

void StepEnvironment::PutLegacyDatabase(const std::string& storedPassword)
{
    nlohmann::ordered_json record = {{"db_type", "postgres"}, {"odbc", testsupport::GetPgServer().odbcDriver},
                                     {"host", db.Host()},     {"port", db.Port()},
                                     {"db_name", db.Name()},  {"user", db.LegacyUser()},
                                     {"password", storedPassword}, {"password_encrypted_flag", true}};
    etcd.Put("/vorn/plm/upgrade/database", record.dump());
}

void StepEnvironment::WriteStrategies(const nlohmann::json& config)
{
    testsupport::WriteFile(VersionFolder() / "upgrade_strategy.json", config.dump());
}

std::filesystem::path StepEnvironment::VersionFolder() const { return ws / "install/upgrade/supported_version/9.0.1"; }

std::string StepEnvironment::ErrorText(const httplib::Result& r)
{
    // Parsing throws if the body is not JSON, at() throws if there is no "error" member, and get
    // throws if that member is not a string.
    return nlohmann::json::parse(r->body).at("error").get<std::string>();
}

nlohmann::json FixtureStrategy(const std::string& className, const nlohmann::json& parameters)
{
    return {{"package", "upgradefixture"}, {"class", className}, {"parameters", parameters}};
}

}  // namespace paneltest
