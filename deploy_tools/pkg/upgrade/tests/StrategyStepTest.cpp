// A strategy step end to end: the panel's REST layer in-process on a loopback
// port, a fixture workspace, a private etcd holding the target version, the
// 2024 database record and the preferred language, a real PostgreSQL database
// (2024 schema and target tables), the platform context filled as the server
// engine fills it, and the test plug-in package "upgradefixture" named by the
// version's strategy configuration.
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/sptinterop/StringRef.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Router.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "carrierlib/Carrier.h"
#include "pkg/web/Engine.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <thread>

namespace {

struct Serving {
    explicit Serving(web::Engine& e) : engine(e), port(testsupport::FreePort())
    {
        thread = std::thread([this] { engine.Run(port); });
        ready = testsupport::WaitForPort(port, 10000);
    }
    ~Serving()
    {
        engine.Stop();
        thread.join();
    }
    web::Engine& engine;
    int port;
    bool ready = false;
    std::thread thread;
};

class StrategyStepTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::CopyTree(paneltest::FixturePath("strategy_workspace/install/upgrade/supported_version/9.0.1"),
                              ws / "install/upgrade/supported_version/9.0.1");
        ws.UseEtcd(etcd);
        etcd.Put("/vorn/plm/upgrade/version", "9.0.1");
        etcd.Put("/vorn/plm/installed/platform/preferred_language", "en-us");
        etcd.Put("/vorn/plm/installed/platform/supportted_languages", R"({"supportted_languages": ["zh-cn", "en-us"]})");
        auto stored = setupkit::encrypt::Encrypt(db.LegacyPassword());
        ASSERT_TRUE(stored.Ok());
        PutDatabaseRecord(stored.value);

        db.Legacy().Exec("CREATE TABLE legacy_item (id integer PRIMARY KEY, name varchar(64))");
        db.Legacy().Exec("INSERT INTO legacy_item VALUES (1, 'bolt'), (2, 'nut')");
        db.Target().Exec(
            "CREATE TABLE fixture_rows (id serial PRIMARY KEY, tag varchar(32), legacy_count bigint, user_name varchar(64), "
            "lang varchar(16), param_state varchar(16))");
        db.Target().Exec(
            "CREATE TABLE plm_person (object_id bigint PRIMARY KEY, internal_name varchar(64), creation_date timestamp, "
            "name varchar(128), person_type varchar(32), login_count integer, disabled boolean)");
        db.Target().Exec("INSERT INTO plm_person VALUES (9007199254740991, 'person', now(), 'svc', 'system', 0, false)");
        testsupport::InstallMetaElements(db.Target(), testsupport::MetaElementFixtures());
        const std::string record = testsupport::PgConnectionRecord(ws.Root().string(), db, db.TargetUser(), db.TargetPassword());
        platform = std::make_unique<testsupport::PlatformContext>(ws.Root().string(), record, record);

        ASSERT_TRUE(setupkit::db::Init().Ok());  // the database-type table, as at start-up
        web::SetMode(web::Mode::Release);
        upgrade_api::SetServiceRouter(engine);
        serving = std::make_unique<Serving>(engine);
        ASSERT_TRUE(serving->ready);
    }
    void TearDown() override { serving.reset(); }

    void PutDatabaseRecord(const std::string& storedPassword)
    {
        nlohmann::ordered_json record = {{"db_type", "postgres"}, {"odbc", testsupport::GetPgServer().odbcDriver},
                                         {"host", db.Host()},     {"port", db.Port()},
                                         {"db_name", db.Name()},  {"user", db.LegacyUser()},
                                         {"password", storedPassword}, {"password_encrypted_flag", true}};
        etcd.Put("/vorn/plm/upgrade/database", record.dump());
    }

    httplib::Result Post(const std::string& route, const std::string& body = "")
    {
        httplib::Client client("127.0.0.1", serving->port);
        client.set_read_timeout(120, 0);
        return client.Post(("/api/upgrade/func/" + route).c_str(), body, "application/json");
    }

    std::vector<std::string> Tags()
    {
        std::vector<std::string> tags;
        for (const auto& row : db.Target().Query("SELECT tag FROM fixture_rows ORDER BY id")) tags.push_back(*row[0]);
        return tags;
    }

    static std::string ErrorText(const httplib::Result& r) { return nlohmann::json::parse(r->body).at("error").get<std::string>(); }

    paneltest::Workspace ws;
    testsupport::EtcdServer etcd;
    testsupport::PgDatabase db;
    std::unique_ptr<testsupport::PlatformContext> platform;
    web::Engine engine;
    std::unique_ptr<Serving> serving;
};

}  // namespace

TEST_F(StrategyStepTest, AStepRouteRunsTheConfiguredStrategiesOnTheRealDatabases)
{
    auto r = Post("upgrade_data", "ignored body");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{}");
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // Configuration order: write "first", read back, write "second".
    EXPECT_EQ(Tags(), (std::vector<std::string>{"first", "second"}));
    auto rows = db.Target().Query("SELECT legacy_count, user_name, lang, param_state FROM fixture_rows ORDER BY id");
    EXPECT_EQ(*rows[0][0], "2");        // read from the 2024 schema with the decrypted password
    EXPECT_EQ(*rows[0][1], "upgrade");  // the fixed user, restored from the target database
    EXPECT_EQ(*rows[0][2], "en-us");    // the installation's preferred language
    EXPECT_EQ(*rows[0][3], "0");        // "param" is always sent, zero here

    // The metadata-check route answers the runner's result text unchanged.
    r = Post("check_meta");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    nlohmann::json result = nlohmann::json::parse(r->body);
    EXPECT_EQ(result["CheckMeta"]["tags"], nlohmann::json::array({"first", "second"}));
    EXPECT_EQ(result["CheckMeta"]["version"], "9.0.1");

    // The project-data route answers "{}" whatever the result.
    r = Post("upgrade_project_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{}");
}

TEST_F(StrategyStepTest, TheWorkflowStepPassesItsParameterAndRefusesABadBody)
{
    auto r = Post("upgrade_workflow", R"({"state": 2, "from": "2024-01-01", "to": "2024-06-30", "extra": 1})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "{}");
    auto rows = db.Target().Query("SELECT tag, param_state FROM fixture_rows ORDER BY id");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "workflow");
    EXPECT_EQ(*rows[0][1], "2");

    r = Post("upgrade_workflow", R"({"state": "two"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_FALSE(ErrorText(r).empty());
    EXPECT_EQ(db.Target().Query("SELECT tag FROM fixture_rows").size(), 1u);  // no step ran
    EXPECT_NE(ws.Logs().find("c.ShouldBindJSON"), std::string::npos);
}

TEST_F(StrategyStepTest, FailuresAnswerTheRunnerStatusAndWriteNothing)
{
    struct Case {
        const char* route;
        const char* errorText;
    };
    const Case cases[] = {
        // A class its package does not know, a package that cannot be loaded, a
        // step the configuration does not name.
        {"upgrade_config", "<Msg:C.InvokeUpgradeStrategy, Code:0xA4520002, Level:1, Scope:0>"},
        {"upgrade_permission", "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00211, Level:1, Scope:0>"},
        {"upgrade_vault", "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C0003E, Level:1, Scope:0>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        auto r = Post(c.route);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        EXPECT_EQ(ErrorText(r), c.errorText);
        EXPECT_TRUE(Tags().empty());
    }
    EXPECT_NE(ws.Logs().find("upgradeinterop.InvokeUpgradeStrategy(UpgradeVault)"), std::string::npos);

    // A failing strategy: the strategy before it committed, its own open work is gone.
    auto r = Post("upgrade_change_order");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C9000D, Level:1, Scope:0>");
    EXPECT_EQ(Tags(), (std::vector<std::string>{"first"}));

    // The acting user is not stored in the target database.
    db.Target().Exec("DELETE FROM fixture_rows; DELETE FROM plm_person");
    r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00114, Level:1, Scope:0>");
    EXPECT_TRUE(Tags().empty());
}

TEST_F(StrategyStepTest, NoRunnerCallWithoutAReadableContextOrAnInitialisedEngine)
{
    // A stored password that cannot be decrypted: 500 before the runner.
    PutDatabaseRecord("@@not-base64@@");
    auto r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(ws.Logs().find("newMigrationState failed."), std::string::npos);
    EXPECT_TRUE(Tags().empty());

    // Before the server engine is initialised the runner refuses the step.
    auto stored = setupkit::encrypt::Encrypt(db.LegacyPassword());
    PutDatabaseRecord(stored.value);
    platform.reset();
    r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00202, Level:1, Scope:0>");
    EXPECT_TRUE(Tags().empty());
}

TEST_F(StrategyStepTest, TheContextCarriesEveryMemberInOrderWithThePlainPassword)
{
    auto state = upgrade_api::newMigrationState();
    ASSERT_TRUE(state.Ok()) << state.err.Text();
    nlohmann::ordered_json j = nlohmann::ordered_json::parse(state.value.ToJSON());
    std::vector<std::string> keys;
    for (auto it = j.begin(); it != j.end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"version", "db_cfg", "db_user", "db_name", "user", "lang", "param"}));
    EXPECT_EQ(j["version"], "9.0.1");
    EXPECT_EQ(j["db_cfg"]["connection_param"]["pwd"], db.LegacyPassword());
    EXPECT_EQ(j["db_user"], db.LegacyUser());
    EXPECT_EQ(j["user"].dump(), R"({"internal_name":"person","object_id":9007199254740991,"name":"upgrade"})");
    EXPECT_EQ(j["param"].dump(), R"({"state":0,"from":"","to":""})");
    EXPECT_EQ(ws.Logs().find(db.LegacyPassword()), std::string::npos);  // never logged
}

TEST(StringRef, ReleasesItsBufferOnceAndNothingForNull)
{
    const std::string text = "{\"a\":1}";
    sptinterop::CStringRef ref(CarrierAllocateString(text.data(), text.size()), text.size());
    EXPECT_EQ(ref.ByteArr, text);
    sptinterop::CStringRef moved(std::move(ref));
    EXPECT_EQ(ref.data, nullptr);
    EXPECT_EQ(moved.ByteArr, text);
    moved.Destruct();
    EXPECT_EQ(moved.data, nullptr);
    EXPECT_TRUE(moved.ByteArr.empty());
    moved.Destruct();  // nothing left to release
    sptinterop::CStringRef empty(nullptr, 0);
    EXPECT_TRUE(empty.ByteArr.empty());
}
