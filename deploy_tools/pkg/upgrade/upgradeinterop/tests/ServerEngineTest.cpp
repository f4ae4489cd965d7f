// The engine bridge against a private etcd and the hostcore stand-in in this process.
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "deploy_tools/pkg/upgrade/tests/Installation.h"
#include "deploy_tools/pkg/upgrade/upgradeinterop/ServerEngine.h"
#include "hostcore/hostcore.h"
#include "hostcore/record.h"
#include "kel/context.h"
#include "pkg/crypto/Base64.h"
#include "pkg/crypto/Rsa.h"
#include "pkg/log/Logger.h"

#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <ctime>
#include <regex>
#include <sstream>

namespace fs = std::filesystem;
using nlohmann::ordered_json;

namespace {

// Decrypting a token's signature with this pair only works when the etcd pki record holds the same
// pair.
std::shared_ptr<crypto::RSACipher> TestCipher()
{
    auto nop = logging::NewNopLogger();
    auto c = crypto::NewRSACipher(paneltest::TestPrivateKeyPem(), paneltest::TestPublicKeyPem(), *nop);
    EXPECT_FALSE(c.err) << c.err.Text();
    return c.value;
}

// The token text's JSON, and its signature decrypted with the test private key.
ordered_json OpenToken(const std::string& text, std::string& signedText)
{
    auto json = crypto::DeCodeBase64(text);
    EXPECT_FALSE(json.err);
    // ordered_json keeps the token's key order, so callers can compare the keys in sequence.
    ordered_json token = ordered_json::parse(json.value);
    auto plain = TestCipher()->DeCodeWithBase64(token["signature"].get<std::string>());
    EXPECT_FALSE(plain.err) << plain.err.Text();
    signedText = plain.value;
    return token;
}

// Sets TZ and calls tzset so that localtime_r sees the zone; on destruction it restores the
// previous value, or unsets TZ when there was none.
struct TZ {
    explicit TZ(const char* zone)
    {
        if (const char* old = std::getenv("TZ")) saved = old;
        ::setenv("TZ", zone, 1);
        ::tzset();
    }
    ~TZ()
    {
        if (saved.empty()) ::unsetenv("TZ");
        else ::setenv("TZ", saved.c_str(), 1);
        ::tzset();
    }
    std::string saved;
};

}  // namespace

TEST(ServerToken, SignatureDecryptsToKindAndUserUnderThePlatformKey)
{
    // Each test gets its own etcd and workspace, and the runtime entries, including the pki
    // record, are written before any token is made.
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);
    paneltest::PutRuntimeEntries(etcd, ws);

    auto a = upgradeinterop::createServerTokenString(upgradeinterop::newServerToken());
    auto b = upgradeinterop::createServerTokenString(upgradeinterop::newServerToken());
    ASSERT_FALSE(a.err) << a.err.Text();
    ASSERT_FALSE(b.err);
    EXPECT_EQ(a.value.find_first_of("=+/"), std::string::npos) << "URL-safe, unpadded";

    std::string signedA, signedB;
    ordered_json ta = OpenToken(a.value, signedA);
    ordered_json tb = OpenToken(b.value, signedB);
    std::vector<std::string> keys;
    for (auto& [k, v] : ta.items()) keys.push_back(k);
    // The key order must match the assignment order in ServerToken::ToJSON.
    EXPECT_EQ(keys, (std::vector<std::string>{"uid", "uname", "utype", "ip", "kind", "ct", "signature"}));
    EXPECT_EQ(ta["uid"], 9007199254740991);
    EXPECT_EQ(ta["uname"], "upgrade");
    EXPECT_EQ(ta["utype"], "system");
    EXPECT_EQ(ta["ip"], "127.0.0.1");
    EXPECT_EQ(ta["kind"], "upgrade");
    EXPECT_EQ(signedA, "upgrade_9007199254740991");
    // The same plain text signed twice gives different ciphertexts, so signatures are checked by
    // decrypting them, not by comparing texts.
    EXPECT_EQ(signedB, signedA);
    EXPECT_NE(ta["signature"], tb["signature"]) << "randomised padding";
    // A fraction of one to nine digits, then either Z or a signed hh:mm offset, as
    // FormatRFC3339Nano emits.
    EXPECT_TRUE(std::regex_match(ta["ct"].get<std::string>(),
                                 std::regex(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d(\.\d{1,9})?(Z|[+-]\d\d:\d\d))")));

    // A nonzero uid is kept, and SignedText uses it.
    upgradeinterop::ServerToken own = upgradeinterop::newServerToken(42, "alice", "person");
    EXPECT_EQ(own.uid, 42);
    EXPECT_EQ(upgradeinterop::SignedText(own), "upgrade_42");

    // Without the key-pair record there is no token.
    etcd.Put("/vorn/plm/runtime/global/pki", "");
    // Blanking the pki record reaches createRSACipher's empty-record branch, and that error comes
    // back unchanged.
    auto none = upgradeinterop::createServerTokenString(upgradeinterop::newServerToken());
    ASSERT_TRUE(none.err);
    EXPECT_EQ(none.err.Text(), "<Msg:pki config not found, Code:0xA4C000CE, Level:1, Scope:0>");
}

TEST(ServerToken, CreationTimeText)
{
    // Each TZ restores the zone before it when it leaves scope, in reverse order of creation.
    TZ utc("UTC0");
    EXPECT_EQ(upgradeinterop::FormatRFC3339Nano(1700000000, 0), "2023-11-14T22:13:20Z");
    EXPECT_EQ(upgradeinterop::FormatRFC3339Nano(1700000000, 120000000), "2023-11-14T22:13:20.12Z");
    // One nanosecond keeps all nine digits, because only trailing zeros are trimmed.
    EXPECT_EQ(upgradeinterop::FormatRFC3339Nano(1700000000, 1), "2023-11-14T22:13:20.000000001Z");
    TZ east("CST-8");
    // In POSIX notation "CST-8" is eight hours east of UTC, which is printed as +08:00.
    EXPECT_EQ(upgradeinterop::FormatRFC3339Nano(1700000000, 5000), "2023-11-15T06:13:20.000005+08:00");
    TZ west("XST+3:30");
    // "XST+3:30" is three and a half hours west: -12600 seconds, printed as -03:30.
    EXPECT_EQ(upgradeinterop::FormatRFC3339Nano(1700000000, 0), "2023-11-14T18:43:20-03:30");
}

TEST(ServerEngineBridge, HandsTheEngineFoldersEntriesInKeyOrderAndTheInitialisationSettings)
{
    // The engine record is process-wide, so it is reset before this sequence is checked.
    hostcore::ResetEngineRecord();
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);
    testsupport::PgDatabase pg;
    auto entries = paneltest::PutRuntimeEntries(etcd, ws, &pg);
    // RootPath is compared with the canonical form of the workspace root.
    std::string root = fs::canonical(ws.Root()).string();

    const std::string driver = testsupport::GetPgServer().odbcDriver;
    ASSERT_FALSE(upgradeinterop::Initialize(driver)) << ws.Logs();
    hostcore::EngineRecord r = hostcore::GetEngineRecord();
    ASSERT_TRUE(r.initialized);
    // ConfigPath and TempPath equal root plus a slash, which is what Absolute gives for empty
    // configured folders.
    EXPECT_EQ(r.preInitializeJson,
              ordered_json({{"Kind", "upgrade"}, {"Instance", ""}, {"RootPath", root}, {"ConfigPath", root + "/"},
                            {"LogPath", root + "/log"}, {"TempPath", root + "/"}, {"LogName", "upgrade"},
                            {"SDType", "etcd"}, {"AffinityLabel", ""}, {"AntiAffinityLabel", ""},
                            {"DatabaseDriver", driver}, {"pprof", false}})
                  .dump());

    // One call per entry, in key order, with the key's version.
    ASSERT_EQ(r.serviceEntries.size(), 2u);
    EXPECT_EQ(r.serviceEntries[0].first, "/vorn/plm/services/config/10.0.0.1");
    EXPECT_EQ(r.serviceEntries[1].first, "/vorn/plm/services/vault/10.0.0.2");
    EXPECT_EQ(r.serviceEntries[1].second, "http://127.0.0.1:9102");
    std::vector<std::string> runtimeKeys;
    for (const auto& p : r.runtimeParameters) {
        runtimeKeys.push_back(p.key);
        EXPECT_EQ(p.value, entries.at(p.key));
        EXPECT_EQ(p.version, 1);
    }
    EXPECT_EQ(runtimeKeys, (std::vector<std::string>{"/vorn/plm/runtime/global/business_datasource",
                                                     "/vorn/plm/runtime/global/config_datasource",
                                                     "/vorn/plm/runtime/global/pki", "/vorn/plm/runtime/global/sd_type",
                                                     "/vorn/plm/runtime/upgrade/setting"}));
    // The platform context the strategy runner uses is filled.
    EXPECT_TRUE(CGlobalContext::Instance().IsInitialized());
    EXPECT_EQ(CGlobalContext::Instance().GetDatabaseKind(), "business_db");

    ordered_json init = ordered_json::parse(r.initializeJson);
    std::vector<std::string> keys;
    for (auto& [k, v] : init.items()) keys.push_back(k);
    // DBKind is present here because upgrade.json sets dbkind; the case below shows it dropped.
    EXPECT_EQ(keys, (std::vector<std::string>{"Services", "ServerToken", "DBKind", "Hostname", "Port"}));
    EXPECT_EQ(init["Services"], ordered_json({"config", "vault", "meta", "persistence", "workflow_meta"}));
    EXPECT_EQ(init["DBKind"], "business_db");
    EXPECT_EQ(init["Hostname"], "127.0.0.1");
    EXPECT_EQ(init["Port"], 9596);
    EXPECT_EQ(init["ServerToken"]["X-VORN-Lang"], "zh-cn");
    std::string signedText;
    // The token inside the initialisation text decrypts to the same signed text as a token made
    // directly.
    OpenToken(init["ServerToken"]["X-VORN-ServerAuth"].get<std::string>(), signedText);
    EXPECT_EQ(signedText, "upgrade_9007199254740991");

    // An upgrade.json without "dbkind" and "services"; no key pair: an empty token.
    testsupport::WriteFile(ws / "install/upgrade/upgrade.json", "{}");
    etcd.Put("/vorn/plm/runtime/global/pki", "");
    // Initialize still succeeds with no key pair, because the token failure is only logged.
    ASSERT_FALSE(upgradeinterop::Initialize(driver));
    init = ordered_json::parse(hostcore::GetEngineRecord().initializeJson);
    EXPECT_TRUE(init["Services"].is_null());
    EXPECT_FALSE(init.contains("DBKind"));
    EXPECT_EQ(init["ServerToken"]["X-VORN-ServerAuth"], "");
    EXPECT_NE(ws.Logs().find("pki is empty"), std::string::npos);

    // UnInitialize clears both the engine record and the global context that the engine filled.
    ASSERT_FALSE(upgradeinterop::UnInitialize());
    EXPECT_FALSE(hostcore::GetEngineRecord().initialized);
    EXPECT_FALSE(CGlobalContext::Instance().IsInitialized());
}

TEST(ServerEngineBridge, AFailedCallStopsTheSequence)
{
    hostcore::ResetEngineRecord();
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);
    paneltest::PutRuntimeEntries(etcd, ws);
    // The journal's line count is taken as the number of engine calls made.
    std::string journal = (ws / "journal.jsonl").string();
    ::setenv("HOSTCORE_JOURNAL", journal.c_str(), 1);

    // An engine that was not pre-initialised refuses the first entry; the second is not sent.
    errorhandler::Error err = upgradeinterop::initializeSD();
    ::unsetenv("HOSTCORE_JOURNAL");
    ASSERT_TRUE(err);
    // The message is the call's name; code, level and scope come from the refused status.
    EXPECT_EQ(err.Text(), "<Msg:C.SyncSD, Code:0xA4C00202, Level:1, Scope:0>");
    std::istringstream lines(testsupport::ReadFile(journal));
    int calls = 0;
    for (std::string l; std::getline(lines, l);) ++calls;
    // A single line shows that SyncPrefix stopped after the first refusal.
    EXPECT_EQ(calls, 1);
    // For SyncSD the failing key is logged together with its value.
    EXPECT_NE(ws.Logs().find("C.SyncSD key=/vorn/plm/services/config/10.0.0.1"), std::string::npos);

    // A runtime parameter that holds a connection record is named by its key alone.
    const std::string connection = "Driver={X};Server=db.local;Port=5432;Database=plm;";
    // Placing the connection text in the record lets the log be searched for it afterwards.
    etcd.Put("/vorn/plm/runtime/global/config_datasource",
             R"({"content": {"connection_param": {"windows_connection_string": ")" + connection + R"("}}})");
    err = upgradeinterop::initializeRuntimeParameter();
    ASSERT_TRUE(err);
    EXPECT_EQ(err.Text(), "<Msg:C.SyncRuntimeParameter, Code:0xA4C00202, Level:1, Scope:0>");
    EXPECT_NE(ws.Logs().find("C.SyncRuntimeParameter key=/vorn/plm/runtime/global/config_datasource value=<not logged>"),
              std::string::npos)
        << ws.Logs();
    // No fragment of the connection string may reach the log.
    EXPECT_EQ(ws.Logs().find("Server=db.local"), std::string::npos);

    // A missing upgrade.json fails the initialisation step.
    fs::remove(ws / "install/upgrade/upgrade.json");
    // This run pre-initialises the engine, so both sync steps go through and the failure comes
    // from InitializeJSON reading the missing file.
    err = upgradeinterop::Initialize("");
    ASSERT_TRUE(err);
    EXPECT_NE(ws.Logs().find("os.ReadFile failed.path="), std::string::npos);
    // ServerEngineInitialize is never reached, so the record stays uninitialised.
    EXPECT_FALSE(hostcore::GetEngineRecord().initialized);
}
