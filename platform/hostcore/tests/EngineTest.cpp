/*
 * Drives the server engine's C entry points in their required order: pre-initialise, sync
 * service-discovery entries and runtime parameters, initialise, uninitialise. Each test then
 * checks both the platform context and the engine's own record. The record is shared process
 * state, so the fixture resets it before each test. A new pre-initialisation starts a fresh
 * session that forgets the earlier entries, parameters and initialised state. Real PostgreSQL
 * databases and workspace folders come from test support. One test also follows every call through
 * a journal file named by an environment variable.
 */
#include "hostcore/hostcore.h"
#include "hostcore/record.h"

#include "kel/context.h"
#include "kel/http.h"
#include "kel/json.h"
#include "testsupport/Env.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/Process.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <sys/stat.h>

namespace {

// Thin wrappers that hand each text over as pointer plus length; the engine reads exactly that
// many bytes, so no closing zero byte is needed.
CallStatus Pre(const std::string& s) { return ServerEnginePreInitialize(s.data(), s.size()); }
CallStatus Init(const std::string& s) { return ServerEngineInitialize(s.data(), s.size()); }
// The leading 0 is the first argument of SyncSD; the journal test sees it come back as the entry's
// "flag".
CallStatus Sd(const std::string& k, const std::string& v) { return SyncSD(0, k.data(), k.size(), v.data(), v.size()); }
CallStatus Rt(const std::string& k, const std::string& v, int64_t ver)
{
    return SyncRuntimeParameter(0, k.data(), k.size(), v.data(), v.size(), ver);
}

// ordered_json keeps the members in insertion order, so the dumped text is the same every time;
// the journal test compares the recorded text with it byte for byte.
std::string PreJson(const std::string& root, const std::string& driver)
{
    return nlohmann::ordered_json({{"Kind", "upgrade"}, {"Instance", ""}, {"RootPath", root}, {"ConfigPath", root + "/config"},
                                   {"LogPath", ""}, {"TempPath", root + "/temp"}, {"LogName", "upgrade"}, {"SDType", "etcd"},
                                   {"AffinityLabel", ""}, {"AntiAffinityLabel", ""}, {"DatabaseDriver", driver},
                                   {"pprof", false}})
        .dump();
}
// A fixed root and driver, used only where no database is opened; tests that open one build their
// text with the test server's own ODBC driver instead.
const std::string kPre = PreJson("/ws", "PostgreSQL Unicode");

class HostcoreTest : public ::testing::Test {
protected:
    // Clears the engine record so counts such as uninitializeCount, and the initialised flags,
    // reflect only the current test.
    void SetUp() override { hostcore::ResetEngineRecord(); }
};

// Runs a full session against a real configuration database, then shows that a new session forgets
// it and that a missing datasource blocks initialisation.
TEST_F(HostcoreTest, FillsThePlatformContextWithWhatTheSequenceHandsIt)
{
    // An installation: workspace keys, a configuration database with released
    // metadata elements, and the two datasource records.
    testsupport::TempDir ws;
    testsupport::WriteTestKeys(ws.Path());
    testsupport::PgDatabase pg;
    testsupport::InstallMetaElements(pg.Target(), testsupport::MetaElementFixtures());
    std::string datasource = testsupport::PgConnectionRecord(ws.Str(), pg, pg.TargetUser(), pg.TargetPassword());

    // The root is the temporary workspace holding the test keys, so the datasource record's stored
    // password can be read back.
    ASSERT_EQ(Pre(PreJson(ws.Str(), testsupport::GetPgServer().odbcDriver)).code, 200);
    // Texts are bounded by their lengths, not by a closing zero byte.
    const char keyBuf[] = "/vorn/plm/services/config/aXYZ";
    const char valBuf[] = "http://127.0.0.1:1000GARBAGE";
    ASSERT_EQ(SyncSD(0, keyBuf, sizeof(keyBuf) - 4, valBuf, 21).code, 200);
    ASSERT_EQ(Sd("/vorn/plm/services/vault/b", "http://127.0.0.1:2000").code, 200);
    // Versions 3 and 7 differ so that the record shows which version belongs to which key.
    ASSERT_EQ(Rt("/vorn/plm/runtime/global/business_datasource", datasource, 3).code, 200);
    ASSERT_EQ(Rt("/vorn/plm/runtime/global/config_datasource", datasource, 7).code, 200);
    ASSERT_EQ(Init(R"({"Services":["config","vault"],"ServerToken":{"X-VORN-Lang":"zh-cn","X-VORN-ServerAuth":"tok"},)"
                   R"("DBKind":"business_db","Hostname":"127.0.0.1","Port":9596})")
                  .code,
              200);

    // What the platform context made of it.
    CGlobalContext& g = CGlobalContext::Instance();
    EXPECT_TRUE(g.IsInitialized());
    EXPECT_EQ(g.GetRootPath(), ws.Str());
    EXPECT_EQ(g.GetConfigPath(), ws.Str() + "/config");
    EXPECT_EQ(g.GetDatabaseDriver(), testsupport::GetPgServer().odbcDriver);
    EXPECT_EQ(g.GetDatabaseKind(), "business_db");
    EXPECT_EQ(g.GetServices(), (std::vector<std::string>{"config", "vault"}));
    std::string value;
    EXPECT_TRUE(g.GetRuntimeParameter("/vorn/plm/runtime/global/config_datasource", value));
    EXPECT_EQ(value, datasource);
    std::string address;
    // Discovery finds the truncated entry's address, which proves the trailing bytes of both
    // buffers were ignored.
    EXPECT_FALSE(g.GetSDInterface()->Discover("config", "", "", address).Failed());
    EXPECT_EQ(address, "http://127.0.0.1:1000");
    EXPECT_EQ(g.GetServerToken(nullptr)->GetStringValue("X-VORN-ServerAuth"), "tok");
    // A non-null connection shows that the business datasource record was read and opened.
    EXPECT_NE(g.CreateBusinessConnection(), nullptr);

    // And the engine's own record of the calls.
    hostcore::EngineRecord r = hostcore::GetEngineRecord();
    EXPECT_TRUE(r.initialized);
    ASSERT_EQ(r.serviceEntries.size(), 2u);
    // Entries are kept in call order, so [0] is the first sync, with its key cut to 27 bytes.
    EXPECT_EQ(r.serviceEntries[0].first, "/vorn/plm/services/config/a");
    ASSERT_EQ(r.runtimeParameters.size(), 2u);
    EXPECT_EQ(r.runtimeParameters[1].key, "/vorn/plm/runtime/global/config_datasource");
    EXPECT_EQ(r.runtimeParameters[1].version, 7);
    ASSERT_TRUE(r.services.has_value());
    EXPECT_EQ(r.language, "zh-cn");
    EXPECT_EQ(r.port, 9596);

    // A new session starts from nothing: entries of the old one are forgotten.
    ASSERT_EQ(Pre(PreJson(ws.Str(), testsupport::GetPgServer().odbcDriver)).code, 200);
    r = hostcore::GetEngineRecord();
    EXPECT_FALSE(r.initialized);
    EXPECT_FALSE(g.IsInitialized());
    EXPECT_TRUE(r.serviceEntries.empty());
    EXPECT_FALSE(g.GetRuntimeParameter("/vorn/plm/runtime/global/config_datasource", value));

    // Without the configuration database's record the context cannot be
    // initialised, and neither is the engine.
    CallStatus failed = Init(R"({"Services":null,"ServerToken":{"X-VORN-Lang":"","X-VORN-ServerAuth":""},"Hostname":"127.0.0.1","Port":9596})");
    EXPECT_EQ(failed.code, KELCode::RuntimeParameterError);
    EXPECT_EQ(failed.level, 1);
    EXPECT_FALSE(hostcore::GetEngineRecord().initialized);

    // The parameters are synced here for the first time in this session; the failed call above
    // added nothing.
    ASSERT_EQ(Rt("/vorn/plm/runtime/global/business_datasource", datasource, 3).code, 200);
    ASSERT_EQ(Rt("/vorn/plm/runtime/global/config_datasource", datasource, 7).code, 200);
    ASSERT_EQ(Init(R"({"Services":null,"ServerToken":{"X-VORN-Lang":"","X-VORN-ServerAuth":""},"Hostname":"127.0.0.1","Port":9596})")
                  .code,
              200);
    r = hostcore::GetEngineRecord();
    // A null "Services" leaves the list unset in the record and empty in the context; an absent
    // "DBKind" records an empty text.
    EXPECT_FALSE(r.services.has_value());
    EXPECT_EQ(r.dbKind, "");
    EXPECT_TRUE(g.GetServices().empty());

    EXPECT_EQ(ServerEngineUninitialize().code, 200);
    r = hostcore::GetEngineRecord();
    EXPECT_FALSE(r.initialized);
    EXPECT_FALSE(r.preInitialized);
    // One uninitialise since SetUp; it also clears both flags of the record and the context's
    // initialised state.
    EXPECT_EQ(r.uninitializeCount, 1);
    EXPECT_FALSE(g.IsInitialized());
}

// Checks the order rules and the validation of settings texts, all without a database.
TEST_F(HostcoreTest, RefusesCallsOutOfOrderAndBadSettings)
{
    // Nothing may be synchronised or initialised before pre-initialisation.
    CallStatus s = Sd("/vorn/plm/services/a", "x");
    // Refusals carry level 1 as well as the engine's own code.
    EXPECT_EQ(s.code, hostcore::kNotPreInitialized);
    EXPECT_EQ(s.level, 1);
    EXPECT_EQ(Rt("/vorn/plm/runtime/a", "x", 1).code, hostcore::kNotPreInitialized);
    EXPECT_EQ(Init(R"({"ServerToken":{},"Hostname":"h","Port":1})").code, hostcore::kNotPreInitialized);
    // Uninitialising an engine that never ran succeeds.
    EXPECT_EQ(ServerEngineUninitialize().code, 200);

    // A labelled settings text; the label is streamed into the failure message so a failing case
    // can be identified.
    struct Case {
        const char* name;
        std::string json;
    } pre[] = {
        {"not json", "{"},
        {"not an object", "[1]"},
        {"no root path", R"({"Kind":"upgrade","RootPath":""})"},
        {"root path not a text", R"({"Kind":"upgrade","RootPath":5})"},
    };
    for (const auto& c : pre) {
        EXPECT_EQ(Pre(c.json).code, hostcore::kInvalidSettings) << c.name;
    }
    // None of the refused pre-initialisations leaves the engine pre-initialised.
    EXPECT_FALSE(hostcore::GetEngineRecord().preInitialized);

    ASSERT_EQ(Pre(kPre).code, 200);
    Case init[] = {
        {"not json", "nope"},
        {"no token", R"({"Services":[],"Hostname":"h","Port":1})"},
        {"services not a list", R"({"Services":"a","ServerToken":{},"Port":1})"},
        {"port out of range", R"({"ServerToken":{},"Port":70000})"},
    };
    for (const auto& c : init) {
        EXPECT_EQ(Init(c.json).code, hostcore::kInvalidSettings) << c.name;
    }
    EXPECT_FALSE(hostcore::GetEngineRecord().initialized);
    // An empty key fails as bad settings before discovery sees it.
    EXPECT_EQ(Sd("", "x").code, hostcore::kInvalidSettings);
    // An entry the service discovery cannot place is refused.
    EXPECT_EQ(Sd("/vorn/plm/services/config", "x").level, 1);
    EXPECT_NE(Sd("/vorn/plm/services/config", "x").code, 200);
}

// Every call, even a refused one, becomes one JSON line in the journal, in call order.
TEST_F(HostcoreTest, JournalRecordsEveryCallInOrder)
{
    testsupport::TempDir dir;
    std::string path = (dir / "journal.jsonl").string();
    ::setenv("HOSTCORE_JOURNAL", path.c_str(), 1);
    Pre(kPre);
    Sd("/vorn/plm/services/b/1", "2");
    Sd("/vorn/plm/services/a/1", "1");
    Rt("/vorn/plm/runtime/x", "v", 3);
    // Refused as bad settings, yet still journaled with that code.
    Init("broken");
    ServerEngineUninitialize();
    ::unsetenv("HOSTCORE_JOURNAL");

    // It carries the server token and the connection records: owner only.
    struct stat st {};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    // Only the owner may read or write the file, because it holds the token and the connection
    // records.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    std::istringstream in(testsupport::ReadFile(path));
    std::vector<nlohmann::json> lines;
    // Each line must be a complete JSON document; parse throws on a broken one.
    for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[0]["call"], "ServerEnginePreInitialize");
    // The journal keeps the settings text exactly as passed.
    EXPECT_EQ(lines[0]["json"], kPre);
    EXPECT_EQ(lines[1]["key"], "/vorn/plm/services/b/1");
    EXPECT_EQ(lines[2]["key"], "/vorn/plm/services/a/1");
    EXPECT_EQ(lines[2]["code"], 200);
    EXPECT_EQ(lines[2]["flag"], 0);
    EXPECT_EQ(lines[3]["call"], "SyncRuntimeParameter");
    EXPECT_EQ(lines[3]["version"], 3);
    EXPECT_EQ(lines[4]["call"], "ServerEngineInitialize");
    EXPECT_EQ(lines[4]["code"], hostcore::kInvalidSettings);
    EXPECT_EQ(lines[5]["call"], "ServerEngineUninitialize");
    EXPECT_EQ(lines[5]["code"], 200);
}

// Initialisation reads install/setup_info/platform_services.json and serves the configured
// services on its address. Uninitialising stops that server.
TEST_F(HostcoreTest, InitialisationStartsTheServicesStandInTheWorkspaceConfigures)
{
    testsupport::TempDir ws;
    testsupport::WriteTestKeys(ws.Path());
    testsupport::PgDatabase pg;
    testsupport::InstallMetaElements(pg.Target(), testsupport::MetaElementFixtures());
    const std::string datasource = testsupport::PgConnectionRecord(ws.Str(), pg, pg.TargetUser(), pg.TargetPassword());
    // A free local port, so the server's address does not collide with other listeners.
    const std::string address = "http://127.0.0.1:" + std::to_string(testsupport::FreePort());
    testsupport::WriteFile(ws / "install/setup_info/platform_services.json",
                           R"({"address":")" + address + R"(","store":"run/platform_services",)"
                           R"("vault_instances":[{"name":"vault01","virtual_disks":[{"virtual_disk":"disk01","paths":["/v"]}]}]})");
    const std::string init =
        R"({"Services":["config"],"ServerToken":{"X-VORN-Lang":"zh-cn","X-VORN-ServerAuth":"tok"},"Hostname":"127.0.0.1","Port":9596})";
    // A full session; an ASSERT failing inside the lambda returns from the lambda only, so the
    // checks after it still run.
    auto start = [&]() {
        ASSERT_EQ(Pre(PreJson(ws.Str(), testsupport::GetPgServer().odbcDriver)).code, 200);
        for (const char* service : {"config", "meta", "persistence", "workflow_meta"})
            ASSERT_EQ(Sd(std::string("/vorn/plm/services/") + service + "/127.0.0.1", address).code, 200);
        ASSERT_EQ(Sd("/vorn/plm/services/vault/vault01", address).code, 200);
        ASSERT_EQ(Rt("/vorn/plm/runtime/global/business_datasource", datasource, 1).code, 200);
        ASSERT_EQ(Rt("/vorn/plm/runtime/global/config_datasource", datasource, 1).code, 200);
        ASSERT_EQ(Init(init).code, 200);
    };
    start();

    // Every service resolves to the stand-in, and it answers.
    CGlobalContext& g = CGlobalContext::Instance();
    auto token = g.GetServerToken(nullptr);
    for (const char* service : {"config", "vault", "meta", "persistence", "workflow_meta"}) {
        SCOPED_TRACE(service);
        std::string found;
        ASSERT_TRUE(g.GetSDInterface()->Discover(service, "", "", found).Succeeded());
        EXPECT_EQ(found, address);
    }
    std::string found, text;
    ASSERT_TRUE(g.GetSDInterface()->Discover("vault", "", "", "vault01", found).Succeeded());
    // The vault route answers with the virtual disks from the settings' vault_instances.
    ASSERT_TRUE(CHttpRequest::Request(found, "GET", "/api/vault_vault01/virtual_disk", token, "", text).Succeeded());
    EXPECT_EQ(text, R"([{"virtual_disk":"disk01","paths":["/v"]}])");
    CJsonObject reply;
    const std::string item = "/api/config/service_config/service/workflow/config_directory/designer/config_name/x";
    // Reading a configuration item that was never stored fails with this error code.
    EXPECT_EQ(CHttpRequest::Get(address, item, token, reply).GetErrorCode(), static_cast<int32_t>(0xA4C0004F));
    CJsonObject body;
    body.SetStringValue("content", "kept");
    ASSERT_TRUE(CHttpRequest::Put(address, "/api/config/management/service_config/service/workflow/config_directory/"
                                           "designer/config_name/x",
                                  token, body, reply)
                    .Succeeded());
    // The store path in the settings is taken relative to the workspace root.
    EXPECT_TRUE(std::filesystem::is_directory(ws / "run/platform_services/config"));

    // A new session restarts it on the same address; its store is kept.
    start();
    ASSERT_TRUE(CHttpRequest::Get(address, item, token, reply).Succeeded());
    EXPECT_EQ(reply.GetStringValue("content"), "kept");

    // Uninitialised, the engine stops it.
    EXPECT_EQ(ServerEngineUninitialize().code, 200);
    // With the server stopped, the request fails at the HTTP level.
    EXPECT_EQ(CHttpRequest::Get(address, item, token, reply).GetErrorCode(), KELCode::HttpError);

    // Settings it cannot serve fail the initialisation and leave the context uninitialised.
    const std::vector<std::string> bad = {
        R"({"address":"http://10.1.2.3:9101","store":"s"})",
        R"({"address":"http://127.0.0.1:0","store":"s"})",
        R"({"store":"s"})",
        R"({"address":)",
    };
    for (const std::string& settings : bad) {
        SCOPED_TRACE(settings);
        testsupport::WriteFile(ws / "install/setup_info/platform_services.json", settings);
        // Each case needs a new session, and with it the datasource parameters synced again.
        ASSERT_EQ(Pre(PreJson(ws.Str(), testsupport::GetPgServer().odbcDriver)).code, 200);
        ASSERT_EQ(Rt("/vorn/plm/runtime/global/business_datasource", datasource, 1).code, 200);
        ASSERT_EQ(Rt("/vorn/plm/runtime/global/config_datasource", datasource, 1).code, 200);
        CallStatus failed = Init(init);
        EXPECT_NE(failed.code, 200);
        EXPECT_EQ(failed.level, 1);
        EXPECT_FALSE(hostcore::GetEngineRecord().initialized);
        EXPECT_FALSE(g.IsInitialized());
    }
}

}  // namespace
