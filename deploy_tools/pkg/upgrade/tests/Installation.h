#pragma once
// An installation around a test workspace: the business database's record in
// etcd (a throwaway PostgreSQL database, its administrator and its own login),
// the server type and driver files, the version's database scripts, the
// platform's key pair and the runtime and service-discovery entries.
#include <map>
#include <string>

namespace testsupport {
class EtcdServer;
class PgDatabase;
}  // namespace testsupport

namespace paneltest {

class Workspace;

// install/setup_info/server_type.json ("MasterServer") and master_server.json
// with the ODBC driver of the test server.
void WriteServerType(const Workspace& ws);
// The fixture's database scripts below install/upgrade/supported_version.
void CopyDbScripts(const Workspace& ws);
// "/vorn/plm/installed/platform/business_db": the server's administrator as
// "user", the test database and its own login as "new_dbname" and "new_user",
// passwords in the stored form.
void PutBusinessDb(testsupport::EtcdServer& etcd, const testsupport::PgDatabase& pg);

// The PEM texts of the test key pair.
std::string TestPrivateKeyPem();
std::string TestPublicKeyPem();
// The key-pair record of "/vorn/plm/runtime/global/pki" under the workspace's pki key.
std::string PkiRecord();
// Languages, service-discovery type, key pair and a few service entries; with a
// database, also the configuration and business datasource records (both that
// database, reached as its own login) and its released metadata elements, which
// the server engine needs to initialise.
std::map<std::string, std::string> PutRuntimeEntries(testsupport::EtcdServer& etcd, const Workspace& ws,
                                                     testsupport::PgDatabase* pg = nullptr);

}  // namespace paneltest
