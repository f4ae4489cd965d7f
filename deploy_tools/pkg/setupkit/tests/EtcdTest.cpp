/*
 * Exercises the setupkit etcd helpers against a real test etcd server: plain reads and writes,
 * prefix reads, etcd.json with its host lists, stored password and TLS files, and the language,
 * service discovery and database readers built on them. Each test starts an EtcdServer and then a
 * Workspace, whose etcd.json UseEtcd or WriteEtcdJson points at that server. Rewriting etcd.json
 * between calls changes where the next call connects, so one test can walk through several
 * settings. Several tests also check that the plain password never reaches the captured logs.
 */
#include "TestWorkspace.h"
#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/etcd/Etcd.h"
#include "deploy_tools/pkg/setupkit/language/Language.h"
#include "deploy_tools/pkg/setupkit/sd/Sd.h"
#include "deploy_tools/pkg/setupkit/setup/db/DbSetup.h"
#include "pkg/etcd/Client.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/Process.h"

#include <gtest/gtest.h>

namespace setcd = setupkit::etcd;

namespace {
// A loopback endpoint on a port from FreePort with nothing listening, used wherever a host must be
// out of reach.
std::string ClosedEndpoint() { return "127.0.0.1:" + std::to_string(testsupport::FreePort()); }
}  // namespace

TEST(EtcdAccess, ReadWriteAndPrefixReads)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);

    // A key that is not there is not an error: the value is just empty.
    auto missing = setcd::GetStringFromEtcd("/vorn/plm/upgrade/version");
    ASSERT_TRUE(missing.Ok()) << missing.err.Text();
    EXPECT_EQ(missing.value, "");

    // PutToEtcd returns an error that is false when the write succeeded.
    ASSERT_FALSE(setcd::PutToEtcd("/vorn/plm/upgrade/version", "V2.0"));
    EXPECT_EQ(etcd.Get("/vorn/plm/upgrade/version"), "V2.0");
    EXPECT_EQ(setcd::GetStringFromEtcd("/vorn/plm/upgrade/version").value, "V2.0");

    // Only the two keys below "/vorn/plm/services/" match: "servicesX" and "service" share the
    // text but not the trailing slash. "a" is written twice, so its version becomes 2.
    etcd.Put("/vorn/plm/services/b", "2");
    etcd.Put("/vorn/plm/services/a", "1");
    etcd.Put("/vorn/plm/services/a", "1b");
    etcd.Put("/vorn/plm/servicesX", "outside");
    etcd.Put("/vorn/plm/service", "outside");
    auto kvs = setcd::GetKVWithPrefixFromEtcd("/vorn/plm/services/");
    ASSERT_TRUE(kvs.Ok()) << kvs.err.Text();
    // The results come back in key order, "a" before "b", even though "b" was written first.
    ASSERT_EQ(kvs.value.size(), 2u);
    EXPECT_EQ(kvs.value[0].Key, "/vorn/plm/services/a");
    EXPECT_EQ(kvs.value[0].Value, "1b");
    EXPECT_EQ(kvs.value[0].Version, 2);
    EXPECT_EQ(kvs.value[1].Key, "/vorn/plm/services/b");
    EXPECT_EQ(kvs.value[1].Version, 1);

    // The whole key space for an empty prefix, with the store revision.
    auto cli = etcd::Client::NewClient(etcd::DefaultConfig({etcd.Endpoint()}, etcd.User(), etcd.Password()), nullptr);
    ASSERT_TRUE(cli.Ok()) << cli.err.Text();
    auto all = cli.value->GetKVWithPrefix("");
    ASSERT_TRUE(all.Ok());
    // Five keys: the version key, the two services keys, "servicesX" and "service".
    EXPECT_EQ(all.value.kvs.size(), 5u);
    // Six puts have been made so far, each raising the store revision, so it is above 5.
    EXPECT_GT(all.value.revision, 5);

    EXPECT_EQ(ws.Logs().find(etcd.Password()), std::string::npos);
}

TEST(EtcdAccess, SettingsFileCases)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    etcd.Put("/k", "v");

    // Installed hosts win over default hosts.
    ws.WriteEtcdJson({etcd.HostPort()}, {ClosedEndpoint()}, etcd.User(), etcd.Password());
    EXPECT_EQ(setcd::GetStringFromEtcd("/k").value, "v");
    // Without installed hosts the default hosts are used.
    ws.WriteEtcdJson({}, {etcd.Endpoint()}, etcd.User(), etcd.Password());
    EXPECT_EQ(setcd::GetStringFromEtcd("/k").value, "v");
    // No endpoint at all.
    ws.WriteEtcdJson({}, {}, etcd.User(), etcd.Password());
    EXPECT_EQ(setcd::GetStringFromEtcd("/k").err.Text(), "etcdclient: no available endpoints");
    // A wrong password: etcd refuses the login; the password shows nowhere.
    std::string wrong = "Wrong_" + testsupport::RandomSuffix(8);
    ws.WriteEtcdJson({etcd.HostPort()}, {}, etcd.User(), wrong);
    auto refused = setcd::PutToEtcd("/k", "w");
    // The refused write returns a true error, and that error text leaves out the password it
    // tried.
    EXPECT_TRUE(refused);
    EXPECT_EQ(refused.Text().find(wrong), std::string::npos);
    // The key keeps its old value, so nothing was written.
    EXPECT_EQ(etcd.Get("/k"), "v");
    // A stored password that is not in the stored form: no connection is tried.
    testsupport::WriteFile(ws / "install/setup_info/etcd.json",
                           "{\"installed_hosts\":[\"" + etcd.HostPort() + "\"],\"user\":\"root\",\"password\":\"%%%\"}");
    EXPECT_TRUE(setcd::GetStringFromEtcd("/k").err);
    testsupport::WriteFile(ws / "install/setup_info/etcd.json", "not json");
    EXPECT_TRUE(setcd::GetStringFromEtcd("/k").err);
    std::filesystem::remove(ws / "install/setup_info/etcd.json");
    // With etcd.json gone, the error matches ErrNotExist through ErrorIs, so it is recognisable
    // even when wrapped.
    EXPECT_TRUE(errorhandler::ErrorIs(setcd::GetStringFromEtcd("/k").err, errorhandler::ErrNotExist()));

    std::string logs = ws.Logs();
    EXPECT_EQ(logs.find(wrong), std::string::npos);
    EXPECT_EQ(logs.find(etcd.Password()), std::string::npos);
}

TEST(EtcdAccess, HttpsEndpointsWithTheTlsFilesOfTheSettings)
{
    testsupport::EtcdServer etcd(testsupport::EtcdTls::ServerAndClient);
    paneltest::Workspace ws;
    etcd.Put("/k", "v");

    // Paths as written (absolute), and relative ones below install/setup_info.
    ws.UseEtcd(etcd);
    EXPECT_EQ(setcd::GetStringFromEtcd("/k").value, "v");
    std::filesystem::copy_file(etcd.CaFile(), ws / "install/setup_info/etcd-ca.pem");
    // A relative ca_file is resolved below install/setup_info, where the CA was just copied.
    ws.WriteEtcdJson({etcd.Endpoint()}, {}, etcd.User(), etcd.Password(),
                     {"etcd-ca.pem", etcd.ClientCertFile(), etcd.ClientKeyFile()});
    ASSERT_FALSE(setcd::PutToEtcd("/k", "over TLS"));
    EXPECT_EQ(etcd.Get("/k"), "over TLS");
    auto kvs = setcd::GetKVWithPrefixFromEtcd("/k");
    ASSERT_TRUE(kvs.Ok()) << kvs.err.Text();
    EXPECT_EQ(kvs.value.size(), 1u);
    EXPECT_FALSE(setcd::CheckEtcdExist(setupkit::AdminLogger()));

    // The settings file keeps its TLS members when it is written back.
    auto info = setcd::GetEtcdInfo();
    ASSERT_TRUE(info.Ok());
    EXPECT_EQ(info.value.ca_file, "etcd-ca.pem");
    // Writing the settings back and connecting again shows that the relative CA path and the other
    // TLS members survive the round trip.
    ASSERT_FALSE(info.value.SaveToFile());
    EXPECT_EQ(setcd::GetStringFromEtcd("/k").value, "over TLS");
    std::string saved = testsupport::ReadFile(ws / "install/setup_info/etcd.json");
    EXPECT_NE(saved.find("\"key_file\": \"" + etcd.ClientKeyFile() + "\""), std::string::npos) << saved;

    // Without the CA the server is not trusted; without the client's certificate
    // etcd refuses the connection; a CA file that is not there is named.
    struct Case {
        const char* what;
        paneltest::EtcdTlsFiles tls;
        // Only a part of the text is compared, with find, since the rest depends on the TLS
        // library or the server.
        std::string error;  // a part of the failure
    } cases[] = {
        {"no CA", {"", etcd.ClientCertFile(), etcd.ClientKeyFile()}, "SSLServerVerification"},
        {"no client certificate", {etcd.CaFile(), "", ""}, "etcdclient: " + etcd.Endpoint() + ": "},
        {"a missing CA file", {"missing-ca.pem", "", ""},
         "etcdclient: cannot use the CA file " + (ws / "install/setup_info/missing-ca.pem").string()},
    };
    for (const Case& c : cases) {
        // Labels any failure inside the loop with the case it came from.
        SCOPED_TRACE(c.what);
        ws.WriteEtcdJson({etcd.Endpoint()}, {}, etcd.User(), etcd.Password(), c.tls);
        auto r = setcd::GetStringFromEtcd("/k");
        ASSERT_TRUE(r.err);
        EXPECT_NE(r.err.Text().find(c.error), std::string::npos) << r.err.Text();
    }
    EXPECT_EQ(ws.Logs().find(etcd.Password()), std::string::npos);
}

TEST(EtcdAccess, LanguageAndServiceDiscoveryReaders)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);

    // Nothing recorded: empty, no error.
    auto none = setupkit::language::GetLanguageInfo();
    ASSERT_TRUE(none.Ok());
    EXPECT_EQ(none.value.preferred, "");

    // A preferred language without supported languages is dropped.
    etcd.Put("/vorn/plm/installed/platform/preferred_language", "en-us");
    // The preferred language is kept only when the supported list is also present.
    EXPECT_EQ(setupkit::language::GetLanguageInfo().value.preferred, "");

    etcd.Put("/vorn/plm/installed/platform/supportted_languages", R"({"supportted_languages":["zh-cn","en-us"]})");
    auto both = setupkit::language::GetLanguageInfo();
    ASSERT_TRUE(both.Ok());
    EXPECT_EQ(both.value.preferred, "en-us");
    EXPECT_EQ(both.value.supported, (std::vector<std::string>{"zh-cn", "en-us"}));

    // A bare array in place of the object with a "supportted_languages" member is an error.
    etcd.Put("/vorn/plm/installed/platform/supportted_languages", R"(["zh-cn"])");
    EXPECT_FALSE(setupkit::language::GetLanguageInfo().Ok());

    etcd.Put("/vorn/plm/runtime/global/sd_type", "etcd");
    EXPECT_EQ(setupkit::sd::GetSDType().value, "etcd");

    // etcd out of reach: empty results without error.
    ws.WriteEtcdJson({ClosedEndpoint()}, {}, etcd.User(), etcd.Password());
    auto away = setupkit::language::GetLanguageInfo();
    EXPECT_TRUE(away.Ok());
    EXPECT_EQ(away.value.preferred, "");
    auto sd = setupkit::sd::GetSDType();
    EXPECT_TRUE(sd.Ok());
    EXPECT_EQ(sd.value, "");
}

TEST(DatabaseSetupInfo, CurrentAndOlderForms)
{
    auto cur = setupkit::setup::StringToDatabaseSetupInfo(
        R"({"db_type":"postgres","connection_mode":"ODBC","driver":"PostgreSQL Unicode","host":"h","port":5432,
            "user":"admin","password":"Yw==","new_dbname":"plm","new_user":"plm","new_user_password":"Yw=="})",
        "business_db");
    ASSERT_TRUE(cur.Ok());
    // The JSON has no db_kind, so the kind given as the second argument is used.
    EXPECT_EQ(cur.value.db_kind, "business_db");
    EXPECT_EQ(cur.value.driver, "PostgreSQL Unicode");
    // The current form has no flag members, yet both flags are true: passwords in this form count
    // as stored encrypted.
    EXPECT_TRUE(cur.value.password_encrypted_flag);
    EXPECT_TRUE(cur.value.new_user_password_encrypted_flag);

    auto older = setupkit::setup::StringToDatabaseSetupInfo(
        R"({"db_kind":"x","db_type":"sqlserver","odbc":"ODBC Driver 17","host":"h","port":1433,"password_encrypted_flag":false})",
        "business_db");
    ASSERT_TRUE(older.Ok());
    // The older "odbc" member becomes the driver and sets the connection mode to ODBC.
    EXPECT_EQ(older.value.connection_mode, "ODBC");
    EXPECT_EQ(older.value.driver, "ODBC Driver 17");
    // A db_kind in the JSON wins over the argument.
    EXPECT_EQ(older.value.db_kind, "x");
    EXPECT_FALSE(older.value.password_encrypted_flag);

    // A port given as a string is rejected, as is JSON that does not parse.
    EXPECT_FALSE(setupkit::setup::StringToDatabaseSetupInfo("{\"port\":\"5432\"}", "business_db").Ok());
    EXPECT_FALSE(setupkit::setup::StringToDatabaseSetupInfo("[", "business_db").Ok());
}

TEST(DatabaseSetupInfo, FromEtcdAndKinds)
{
    testsupport::EtcdServer etcd;
    paneltest::Workspace ws;
    ws.UseEtcd(etcd);

    auto kinds = setupkit::setup::GetDbKinds();
    ASSERT_TRUE(kinds.Ok()) << kinds.err.Text();
    // Two kinds are known; the second is business_db, under the same etcd key.
    ASSERT_EQ(kinds.value.size(), 2u);
    EXPECT_EQ(kinds.value[1].internal_name, "business_db");
    EXPECT_EQ(kinds.value[1].etcd_key, "business_db");

    auto absent = setupkit::setup::GetDbSetupInfo("business_db", "business_db");
    ASSERT_TRUE(absent.Ok());
    EXPECT_FALSE(absent.value.found);
    // An absent entry gives the defaults, with the kind filled in and found false.
    EXPECT_EQ(absent.value.info.db_kind, "business_db");

    etcd.Put("/vorn/plm/installed/platform/business_db", R"({"db_type":"postgres","driver":"PostgreSQL Unicode","host":"db1"})");
    auto found = setupkit::setup::GetDbSetupInfo("business_db", "business_db");
    ASSERT_TRUE(found.Ok());
    EXPECT_TRUE(found.value.found);
    EXPECT_EQ(found.value.info.host, "db1");

    etcd.Put("/vorn/plm/installed/platform/business_db", "{broken");
    auto broken = setupkit::setup::GetDbSetupInfo("business_db", "business_db");
    EXPECT_FALSE(broken.Ok());
    // found stays true when the entry exists but does not parse, so callers can tell a broken
    // entry from a missing one.
    EXPECT_TRUE(broken.value.found);

    // etcd out of reach: the defaults, no error.
    ws.WriteEtcdJson({ClosedEndpoint()}, {}, etcd.User(), etcd.Password());
    auto away = setupkit::setup::GetDbSetupInfo("business_db", "business_db");
    EXPECT_TRUE(away.Ok());
    // With etcd out of reach, the defaults come back without error, as for an absent entry.
    EXPECT_FALSE(away.value.found);
}

TEST(EtcdClient, PrefixRangeEnd)
{
    // The end of a prefix range is the prefix with its last byte raised by one: the final '/'
    // becomes '0'.
    EXPECT_EQ(etcd::PrefixRangeEnd("/vorn/plm/"), "/vorn/plm0");
    // Trailing 0xff bytes cannot be raised, so they are dropped and the byte before them is
    // raised: 'a' becomes 'b'.
    EXPECT_EQ(etcd::PrefixRangeEnd("a\xff"), "b");
    EXPECT_EQ(etcd::PrefixRangeEnd("\xff\xff"), std::string(1, '\0'));
    // When no byte can be raised, including the empty prefix, the end is a single NUL, which etcd
    // reads as the end of the key space.
    EXPECT_EQ(etcd::PrefixRangeEnd(""), std::string(1, '\0'));
}
