// A strategy step end to end on the shared step installation (StepEnvironment:
// the panel's REST layer on a loopback port, a fixture workspace, a private
// etcd, a real PostgreSQL database, the platform context), with the test
// plug-in package "upgradefixture" named by the version's strategy
// configuration and two rows in the 2024 table it reads.
#include "Gate.h"
#include "StepEnvironment.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/sptinterop/StringRef.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "carrierlib/Carrier.h"
#include "kel/log.h"
#include "runnerlib/Runner.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <httplib.h>
#include <nlohmann/json.hpp>

#include <dlfcn.h>

#include <atomic>
#include <future>
#include <mutex>

namespace {

// Releases of non-null result buffers in this test program.
std::atomic<int> g_releasedBuffers{0};

}  // namespace

// Every FreeString of this test program passes here on its way to carrierlib's
// own, so the tests can count how often a route releases the runner's buffer.
extern "C" void FreeString(char* buffer)
{
    using FreeFn = void (*)(char*);
    static const FreeFn carrier = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "FreeString"));
    if (carrier == nullptr) std::abort();
    if (buffer != nullptr) ++g_releasedBuffers;
    carrier(buffer);
}

namespace {

// The step names of the runner's step timing records, as the runner received them.
struct StepNames {
    StepNames() { CLog::SetObserver(&Observe, this); }
    ~StepNames() { CLog::SetObserver(nullptr, nullptr); }
    std::vector<std::string> Take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        return std::exchange(names, {});
    }
    static void Observe(const char*, int, const char*, const char* key, int, const std::string& text, void* self)
    {
        // "Strategy<name> execute time(second):N" closes every step that ran.
        static const std::string head = "Strategy<", tail = "> execute time(second):";
        const size_t end = text.find('>');
        if (key == nullptr || std::string(key) != "tickmsg" || text.rfind(head, 0) != 0 || end == std::string::npos ||
            text.compare(end, tail.size(), tail) != 0)
            return;
        auto* names = static_cast<StepNames*>(self);
        std::lock_guard<std::mutex> lock(names->mutex);
        names->names.push_back(text.substr(head.size(), end - head.size()));
    }
    std::mutex mutex;
    std::vector<std::string> names;
};

class StrategyStepTest : public ::testing::Test {
protected:
    void SetUp() override { env.db.Legacy().Exec("INSERT INTO legacy_item VALUES (1, 'bolt'), (2, 'nut')"); }

    httplib::Result Post(const std::string& route, const std::string& body = "") { return env.Post("func/" + route, body); }

    std::vector<std::string> Tags()
    {
        std::vector<std::string> tags;
        for (const auto& row : env.db.Target().Query("SELECT tag FROM fixture_rows ORDER BY id")) tags.push_back(*row[0]);
        return tags;
    }

    static std::string ErrorText(const httplib::Result& r) { return paneltest::StepEnvironment::ErrorText(r); }

    paneltest::StepEnvironment env;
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
    auto rows = env.db.Target().Query("SELECT legacy_count, user_name, lang, param_state FROM fixture_rows ORDER BY id");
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
    auto rows = env.db.Target().Query("SELECT tag, param_state FROM fixture_rows ORDER BY id");
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(*rows[0][0], "workflow");
    EXPECT_EQ(*rows[0][1], "2");

    r = Post("upgrade_workflow", R"({"state": "two"})");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 400);
    EXPECT_FALSE(ErrorText(r).empty());
    EXPECT_EQ(env.db.Target().Query("SELECT tag FROM fixture_rows").size(), 1u);  // no step ran
    EXPECT_NE(env.ws.Logs().find("c.ShouldBindJSON"), std::string::npos);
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
    const int released = g_releasedBuffers;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        auto r = Post(c.route);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        EXPECT_EQ(ErrorText(r), c.errorText);
        EXPECT_TRUE(Tags().empty());
    }
    EXPECT_EQ(g_releasedBuffers, released);  // a failed runner hands out no buffer
    EXPECT_NE(env.ws.Logs().find("upgradeinterop.InvokeUpgradeStrategy(UpgradeVault)"), std::string::npos);

    // A failing strategy: the strategy before it committed, its own open work is gone.
    auto r = Post("upgrade_change_order");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C9000D, Level:1, Scope:0>");
    EXPECT_EQ(Tags(), (std::vector<std::string>{"first"}));

    // The acting user is not stored in the target database.
    env.db.Target().Exec("DELETE FROM fixture_rows; DELETE FROM plm_person");
    r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C00114, Level:1, Scope:0>");
    EXPECT_TRUE(Tags().empty());
}

TEST_F(StrategyStepTest, NoRunnerCallWithoutAReadableContextOrAnInitialisedEngine)
{
    // A stored password that cannot be decrypted: 500 before the runner.
    env.PutLegacyDatabase("@@not-base64@@");
    auto r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(env.ws.Logs().find("newMigrationState failed."), std::string::npos);
    EXPECT_TRUE(Tags().empty());

    // A version in etcd that leads out of supported_version: 500 before the
    // runner, although a strategy configuration waits where it leads.
    auto stored = setupkit::encrypt::Encrypt(env.db.LegacyPassword());
    env.PutLegacyDatabase(stored.value);
    testsupport::CopyTree(paneltest::FixturePath("strategy_workspace/install/upgrade/supported_version/9.0.1"),
                          env.ws / "elsewhere/9.0.1");
    env.etcd.Put("/vorn/plm/upgrade/version", "../../../elsewhere/9.0.1");
    r = Post("upgrade_data");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(ErrorText(r), "the version must be the name of a folder in supported_version");
    EXPECT_TRUE(Tags().empty());
    env.etcd.Put("/vorn/plm/upgrade/version", "9.0.1");

    // Before the server engine is initialised the runner refuses the step.
    env.platform.reset();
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
    keys.clear();
    for (auto it = j["db_cfg"].begin(); it != j["db_cfg"].end(); ++it) keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"connection_mode", "connection_param", "database_type"}));
    keys.clear();
    for (auto it = j["db_cfg"]["connection_param"].begin(); it != j["db_cfg"]["connection_param"].end(); ++it)
        keys.push_back(it.key());
    EXPECT_EQ(keys, (std::vector<std::string>{"windows_connection_string", "linux_connection_string", "connection_timeout",
                                              "dsn", "pwd", "query_timeout", "uid", "charset", "character_code",
                                              "connection_string_for_dotnet", "driver"}));
    EXPECT_TRUE(j["db_cfg"]["connection_param"]["connection_timeout"].is_number_integer());
    EXPECT_TRUE(j["db_cfg"]["connection_param"]["query_timeout"].is_number_integer());
    EXPECT_EQ(j["db_cfg"]["database_type"], "PostgreSQL");
    EXPECT_EQ(j["db_cfg"]["connection_param"]["pwd"], env.db.LegacyPassword());
    EXPECT_EQ(j["db_user"], env.db.LegacyUser());
    EXPECT_EQ(j["user"].dump(), R"({"internal_name":"person","object_id":9007199254740991,"name":"upgrade"})");
    EXPECT_EQ(j["param"].dump(), R"({"state":0,"from":"","to":""})");
    EXPECT_EQ(env.ws.Logs().find(env.db.LegacyPassword()), std::string::npos);  // never logged
}

TEST_F(StrategyStepTest, EveryRouteSendsItsStepNameAndParameterAndReleasesTheResultOnce)
{
    struct Route {
        const char* path;
        const char* step;
        bool workflow;  // takes "param" from the body
        bool result;    // answers the runner's result text
    };
    const Route routes[] = {
        {"check_meta", "CheckMeta", false, true},
        {"check_vault", "CheckVault", false, false},
        {"upgrade_basedata", "UpgradeBaseData", false, false},
        {"upgrade_vault", "UpgradeVault", false, false},
        {"upgrade_workflow", "UpgradeWorkflow", true, false},
        {"upgrade_data", "UpgradeData", false, false},
        {"upgrade_config", "UpgradeConfig", false, false},
        {"upgrade_permission", "UpgradePermission", false, false},
        {"upgrade_project_data", "UpgradeProjectData", false, false},
        {"upgrade_change_order", "UpgradeChangeOrder", false, false},
        {"upgrade_change_link", "UpgradeChangeLink", false, false},
    };
    // Each step writes one row tagged with its name (holding the "param" it got)
    // and hands back a result, which only the metadata check passes on.
    nlohmann::json config = nlohmann::json::object();
    for (const Route& route : routes)
        config[route.step] = {
            paneltest::FixtureStrategy("CFixtureWriteRowStrategy",
                                       {{"source", "legacy_item"}, {"target", "fixture_rows"}, {"tag", route.step}}),
            paneltest::FixtureStrategy("CFixtureResultStrategy", {{"target", "fixture_rows"}})};
    env.WriteStrategies(config);

    const std::string body = R"({"state": 3, "from": "2023-01-01", "to": "2023-12-31"})";
    const nlohmann::json sent = nlohmann::json::parse(body);
    const nlohmann::json zero = {{"state", 0}, {"from", ""}, {"to", ""}};
    StepNames names;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.path);
        const int released = g_releasedBuffers;
        auto r = Post(route.path, body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 200);
        EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
        // The runner's buffer is released once per route, after the reply was made.
        EXPECT_EQ(g_releasedBuffers, released + 1);
        // The step name reached the runner exactly as written.
        EXPECT_EQ(names.Take(), std::vector<std::string>{route.step});

        auto rows = env.db.Target().Query("SELECT tag, user_name, lang, param_text FROM fixture_rows ORDER BY id DESC LIMIT 1");
        ASSERT_EQ(rows.size(), 1u);
        EXPECT_EQ(*rows[0][0], route.step);
        EXPECT_EQ(*rows[0][1], "upgrade");
        EXPECT_EQ(*rows[0][2], "en-us");
        EXPECT_EQ(nlohmann::json::parse(*rows[0][3]), route.workflow ? sent : zero);

        if (route.result) {
            nlohmann::json result = nlohmann::json::parse(r->body);
            EXPECT_EQ(result.size(), 1u);
            EXPECT_EQ(result[route.step]["param"], zero);
            EXPECT_EQ(result[route.step]["version"], "9.0.1");
        } else {
            EXPECT_EQ(r->body, "{}");
        }
    }
}

TEST(RunnerStatus, OnlyCodes200And201AreSuccessWhateverLevelAndScopeSay)
{
    paneltest::Workspace ws;
    struct Case {
        CallStatus status;
        const char* error;  // nullptr: success
    };
    const Case cases[] = {
        {{200, 0, 0}, nullptr},
        {{201, 0, 0}, nullptr},
        {{200, 2, 7}, nullptr},
        {{201, 1, 3}, nullptr},
        {{500, 2, 7}, "<Msg:C.InvokeUpgradeStrategy, Code:0x1F4, Level:2, Scope:7>"},
        {{202, 0, 0}, "<Msg:C.InvokeUpgradeStrategy, Code:0xCA, Level:0, Scope:0>"},
        {{0, 0, 0}, "<Msg:C.InvokeUpgradeStrategy, Code:0x0, Level:0, Scope:0>"},
        {{static_cast<int32_t>(0xA4C0003Eu), 1, 0}, "<Msg:C.InvokeUpgradeStrategy, Code:0xA4C0003E, Level:1, Scope:0>"},
    };
    const std::string text = "result bytes, not JSON";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status.code);
        char* buffer = CarrierAllocateString(text.data(), text.size());
        const int released = g_releasedBuffers;
        auto r = upgradeinterop::TakeRunnerResult(c.status, buffer, text.size());
        if (c.error == nullptr) {
            ASSERT_TRUE(r.Ok()) << r.err.Text();
            EXPECT_EQ(r.value.ByteArr, text);  // handed on unchanged
            EXPECT_EQ(g_releasedBuffers, released);
            r.value.Destruct();
            EXPECT_EQ(g_releasedBuffers, released + 1);
        } else {
            ASSERT_FALSE(r.Ok());
            EXPECT_EQ(r.err.Text(), c.error);
            // On failure the buffer is neither read nor released.
            EXPECT_EQ(g_releasedBuffers, released);
            FreeString(buffer);
        }
    }
    EXPECT_NE(ws.Logs().find("C.InvokeUpgradeStrategy"), std::string::npos);

    // Success without a buffer is an empty result with nothing to release; a
    // length without a buffer gives nothing to read.
    const int released = g_releasedBuffers;
    auto empty = upgradeinterop::TakeRunnerResult(CallStatus{200, 0, 0}, nullptr, 0);
    ASSERT_TRUE(empty.Ok());
    EXPECT_TRUE(empty.value.ByteArr.empty());
    empty.value.Destruct();
    EXPECT_FALSE(upgradeinterop::TakeRunnerResult(CallStatus{200, 0, 0}, nullptr, 5).Ok());
    EXPECT_EQ(g_releasedBuffers, released);
}

TEST(MigrationStateContext, BeforeAVersionIsRecordedTheVersionIsEmpty)
{
    paneltest::Workspace ws;
    testsupport::EtcdServer etcd;
    ws.UseEtcd(etcd);
    ASSERT_TRUE(setupkit::db::Init().Ok());
    auto stored = setupkit::encrypt::Encrypt("secret");
    ASSERT_TRUE(stored.Ok());
    nlohmann::ordered_json record = {{"db_type", "postgres"}, {"odbc", "PostgreSQL Unicode"}, {"host", "127.0.0.1"},
                                     {"port", 5432}, {"db_name", "plm"}, {"user", "plm2024"},
                                     {"password", stored.value}, {"password_encrypted_flag", true}};
    etcd.Put("/vorn/plm/upgrade/database", record.dump());
    auto state = upgrade_api::newMigrationState();
    ASSERT_TRUE(state.Ok()) << state.err.Text();
    nlohmann::json j = nlohmann::json::parse(state.value.ToJSON());
    EXPECT_EQ(j["version"], "");
    EXPECT_EQ(j["db_name"], "plm");
    EXPECT_EQ(j["db_cfg"]["connection_param"]["pwd"], "secret");
    EXPECT_EQ(j["user"]["object_id"], 9007199254740991LL);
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

// A step, or anything else that runs the strategy runner or (re)starts the
// server engine, never overlaps another: while one runs, a second start of
// the same step or of another is refused at once and changes nothing; the
// guard is released when the step ends, also when it fails.
TEST_F(StrategyStepTest, WhileAStepRunsEveryOtherStartIsRefusedAndChangesNothing)
{
    paneltest::Gate gate;
    const auto writeRow = [](const char* tag, const nlohmann::json& more = nlohmann::json::object()) {
        nlohmann::json parameters = {{"source", "legacy_item"}, {"target", "fixture_rows"}, {"tag", tag}};
        parameters.update(more);
        return nlohmann::json::array({paneltest::FixtureStrategy("CFixtureWriteRowStrategy", parameters)});
    };
    nlohmann::json config = {{"UpgradeData", writeRow("data", {{"hold_port", gate.Port()}})}};
    for (const char* step : {"UpgradeBaseData", "UpgradeWorkflow", "CheckMeta", "CheckVault", "UpgradeCodeData",
                             "QueryWorkflowTemplate", "upgradeWorkflowTemplate", "UpgradeChangeLink"})
        config[step] = writeRow(step);
    env.WriteStrategies(config);

    auto first = std::async(std::launch::async, [&] { return Post("upgrade_data"); });
    ASSERT_TRUE(gate.WaitHeld());
    struct Case {
        const char* route;
        const char* body;
    };
    const Case cases[] = {
        {"upgrade_data", ""},  // a double click
        {"upgrade_basedata", ""},
        {"upgrade_workflow", R"({"state": 0, "from": "", "to": ""})"},
        {"check_meta", ""},
        {"check_vault", ""},
        {"check_rt", ""},  // would restart the engine under the running step
        {"upgrade_code_data", ""},
        {"query_original_workflow_template", ""},
        {"upgrade_workflow_template", "{}"},
        {"upgrade_change_link", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.route);
        auto r = Post(c.route, c.body);
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, 500);
        EXPECT_EQ(ErrorText(r), "action is in excution, please try it later");
    }
    // Routes that do not run a step are served meanwhile.
    httplib::Client client("127.0.0.1", env.serving->port);
    auto version = client.Get("/api/upgrade/version");
    ASSERT_TRUE(version);
    EXPECT_EQ(version->status, 200);

    gate.Release();
    auto done = first.get();
    ASSERT_TRUE(done);
    EXPECT_EQ(done->status, 200) << done->body;
    // The rows of one run only: the held step's, no one else's.
    EXPECT_EQ(Tags(), (std::vector<std::string>{"data"}));

    // Released once the step ended, and after a failed step too.
    auto other = Post("upgrade_basedata");
    ASSERT_TRUE(other);
    EXPECT_EQ(other->status, 200) << other->body;
    env.WriteStrategies(
        {{"UpgradeData", {paneltest::FixtureStrategy("CFixtureEchoStrategy", {{"fail_code", 2764636173u}})}},
         {"UpgradeBaseData", writeRow("again")}});
    auto failed = Post("upgrade_data");
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->status, 500);
    auto after = Post("upgrade_basedata");
    ASSERT_TRUE(after);
    EXPECT_EQ(after->status, 200) << after->body;
    EXPECT_EQ(Tags(), (std::vector<std::string>{"data", "UpgradeBaseData", "again"}));
}
