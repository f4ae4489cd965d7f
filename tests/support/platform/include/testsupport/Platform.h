#pragma once
// Helpers that set up the platform layer the way an installation has it: the
// workspace's installation secrets, the released metadata elements of the
// configuration database, the etcd connection records of the configuration
// and business databases, and the process-wide context that the server engine
// fills from them.
#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

class OdbcSession;
class PgDatabase;

// The test installation's password key and IV (hex); fixture workspaces carry
// the same in install/setup_info/keys.json.
extern const char* const kTestPasswordKeyHex;
extern const char* const kTestPasswordIvHex;

// Writes install/setup_info/keys.json (mode 0600) with the test keys.
void WriteTestKeys(const std::filesystem::path& workspaceRoot);

// Creates the configuration database's "meta_element" table when missing and
// stores every document of the folder (files "*.json") in state "release",
// owner type 0; a document already stored so is not stored twice.
void InstallMetaElements(OdbcSession& session, const std::filesystem::path& folder);
// The folder of the metadata element documents that the framework's tests use.
std::filesystem::path MetaElementFixtures();
// The folder of the new model's sample installation on top of those
// (tests/fixtures/platform_model): classes with tables and history tables,
// links with roles, concepts ("is_documentation", "is_followable"),
// behaviours, property sets, lookups (see the folder's README).
std::filesystem::path PlatformModelFixtures();

// The connection record {"content": {"connection_mode", "connection_param",
// "database_type"}, ...} of a PostgreSQL database as etcd holds it: the
// password in its stored form under the workspace's key, the driver left as
// the "${windows_driver}" placeholder.
std::string PgConnectionRecord(const std::string& workspaceRoot, const PgDatabase& db, const std::string& user,
                               const std::string& password);

// The person class of the target database: its table "plm_person" (empty)
// and the released metadata elements that map it (MetaElementFixtures()).
void CreatePersonClass(OdbcSession& target);

// The new model's sample installation in one call: every document of
// MetaElementFixtures() and PlatformModelFixtures() released in "meta_element",
// and in the target database
// the table and history table of every class and link with the columns its
// properties give (booleans as smallint, as the new model stores them; history
// tables with "snapshot_object_id" and "snapshot_internal_name"), and its id
// sequence "seq_id_" + name. Made from the dictionary, so tables and documents
// always agree. Tables and sequences that exist already are kept.
void CreatePlatformModel(OdbcSession& target);
// The same with the documents of further folders (an area's own classes and
// links) on top, their tables and sequences made as well.
void CreatePlatformModel(OdbcSession& target, const std::vector<std::filesystem::path>& moreFolders);

// The tables of the test plug-in package "upgradefixture": "legacy_item"
// (empty) in the 2024 schema and "fixture_rows" in the target database.
void CreateFixturePackageTables(PgDatabase& db);

// The 2024 database's "db_cfg" object of the upgrade context (JSON text) as
// the control panel writes it: the driver as the given placeholder, the
// 2024 login and its plain password.
std::string LegacyDbConfig(const PgDatabase& db, const std::string& driverPlaceholder = "${windows_driver}");

// The upgrade context (JSON text) as the control panel writes it for the 2024
// database, acting as the upgrade user (object id 2^53 - 1).
std::string UpgradeContext(const PgDatabase& db, const std::string& version = "9.0.1",
                           const std::string& language = "zh-cn", int state = 0);

// Fills the process-wide context as the server engine does: pre-initialises
// with the workspace root and the ODBC driver, synchronises the two datasource
// runtime parameters and initialises (which loads the metadata dictionary).
// The destructor uninitialises it.
class PlatformContext {
public:
    PlatformContext(const std::string& workspaceRoot, const std::string& configRecord, const std::string& businessRecord);
    // Both datasources are the database as its target login (PgConnectionRecord).
    PlatformContext(const std::string& workspaceRoot, const PgDatabase& db);
    ~PlatformContext();
    PlatformContext(const PlatformContext&) = delete;
    PlatformContext& operator=(const PlatformContext&) = delete;
};

}  // namespace testsupport
