/*
 * Builds the pieces of a test installation in a workspace and its etcd: setup_info files, the
 * version's database scripts, the business database record, the key-pair record and the runtime
 * entries. Passwords and the key pair are put in through setupkit's encryption, and a failure to
 * encrypt throws std::runtime_error, so a fixture stops at once instead of writing a record the
 * code under test could not read.
 */
#include "Installation.h"

#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/tests/TestWorkspace.h"
#include "pkg/crypto/Base64.h"
#include "testsupport/Env.h"
#include "testsupport/EtcdServer.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"

#include <nlohmann/json.hpp>

#include <stdexcept>

namespace paneltest {

namespace {

// Gives a plain password its stored form, throwing rather than returning an error, so callers can
// build records in one expression.
std::string Stored(const std::string& plain)
{
    auto r = setupkit::encrypt::Encrypt(plain);
    if (r.err) throw std::runtime_error("cannot encrypt: " + r.err.Text());
    return r.value;
}

}  // namespace

void WriteServerType(const Workspace& ws)
{
    testsupport::WriteFile(ws / "install/setup_info/server_type.json", R"({"type": "MasterServer"})");
    // Only the master's file names the test server's real ODBC driver; the slave file carries a
    // fixed name.
    nlohmann::json driver = {{"driver", testsupport::GetPgServer().odbcDriver}};
    testsupport::WriteFile(ws / "install/setup_info/master_server.json", driver.dump());
    testsupport::WriteFile(ws / "install/setup_info/slave_server.json", R"({"driver": "Slave Driver"})");
}

void CopyDbScripts(const Workspace& ws)
{
    testsupport::CopyTree(FixturePath("dbscripts"), ws / "install/upgrade/supported_version");
}

void PutBusinessDb(testsupport::EtcdServer& etcd, const testsupport::PgDatabase& pg)
{
    // ordered_json dumps the members in the order they are set here. The administrator is the
    // connecting user and the test database's own login the new user; both passwords are encrypted
    // and both flags are true.
    nlohmann::ordered_json r;
    r["db_kind"] = "business_db";
    r["db_type"] = "postgres";
    r["connection_mode"] = "ODBC";
    r["driver"] = testsupport::GetPgServer().odbcDriver;
    r["host"] = pg.Host();
    r["port"] = pg.Port();
    r["service_name"] = "";
    r["user"] = pg.AdminUser();
    r["password"] = Stored(pg.AdminPassword());
    r["password_encrypted_flag"] = true;
    r["new_dbname"] = pg.Name();
    r["new_user"] = pg.TargetUser();
    r["new_user_password"] = Stored(pg.TargetPassword());
    r["new_user_password_encrypted_flag"] = true;
    etcd.Put("/vorn/plm/installed/platform/business_db", r.dump());
}

std::string TestPrivateKeyPem() { return testsupport::ReadFile(FixturePath("panel/keys/rsa_pkcs1.pem")); }
std::string TestPublicKeyPem() { return testsupport::ReadFile(FixturePath("panel/keys/rsa_public_pkix.pem")); }

std::string PkiRecord()
{
    nlohmann::ordered_json pair;
    // Both PEM texts are Base64-encoded inside the pair before the whole pair is dumped and
    // encrypted.
    pair["public_key"] = crypto::EnCodeBase64(TestPublicKeyPem());
    pair["private_key"] = crypto::EnCodeBase64(TestPrivateKeyPem());
    auto key = setupkit::encrypt::PKIKey();
    if (key.err) throw std::runtime_error("no pki key: " + key.err.Text());
    // The stored form of the record is that of a password, under the pki pair.
    auto stored = setupkit::encrypt::EncryptWith(key.value, pair.dump());
    if (stored.err) throw std::runtime_error("cannot encrypt the key pair: " + stored.err.Text());
    return stored.value;
}

std::map<std::string, std::string> PutRuntimeEntries(testsupport::EtcdServer& etcd, const Workspace& ws,
                                                     testsupport::PgDatabase* pg)
{
    // std::map keeps the entries sorted by key, so they are put into etcd in key order and
    // returned for a test to compare against.
    std::map<std::string, std::string> entries = {
        {"/vorn/plm/installed/platform/preferred_language", "zh-cn"},
        {"/vorn/plm/installed/platform/supportted_languages", R"({"supportted_languages":["zh-cn","en-us"]})"},
        {"/vorn/plm/runtime/global/sd_type", "etcd"},
        {"/vorn/plm/runtime/global/pki", PkiRecord()},
        {"/vorn/plm/runtime/upgrade/setting", "on"},
        {"/vorn/plm/services/vault/10.0.0.2", "http://127.0.0.1:9102"},
        {"/vorn/plm/services/config/10.0.0.1", "http://127.0.0.1:9101"},
    };
    if (pg) {
        // The metadata elements go into the database before the records naming it are added; both
        // datasource records are the same text, one login to one database.
        testsupport::InstallMetaElements(pg->Target(), testsupport::MetaElementFixtures());
        std::string record = testsupport::PgConnectionRecord(ws.Root().string(), *pg, pg->TargetUser(), pg->TargetPassword());
        entries["/vorn/plm/runtime/global/config_datasource"] = record;
        entries["/vorn/plm/runtime/global/business_datasource"] = record;
    }
    for (const auto& [k, v] : entries) etcd.Put(k, v);
    return entries;
}

}  // namespace paneltest
