#pragma once
// Helpers that set up the platform layer the way an installation has it: the
// workspace's installation secrets, the released metadata elements of the
// configuration database, the etcd connection records of the configuration
// and business databases, and the process-wide context that the server engine
// fills from them.
#include <filesystem>
#include <string>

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
// owner type 0.
void InstallMetaElements(OdbcSession& session, const std::filesystem::path& folder);
// The folder of the metadata element documents that the framework's tests use.
std::filesystem::path MetaElementFixtures();

// The connection record {"content": {"connection_mode", "connection_param",
// "database_type"}, ...} of a PostgreSQL database as etcd holds it: the
// password in its stored form under the workspace's key, the driver left as
// the "${windows_driver}" placeholder.
std::string PgConnectionRecord(const std::string& workspaceRoot, const PgDatabase& db, const std::string& user,
                               const std::string& password);

// Fills the process-wide context as the server engine does: pre-initialises
// with the workspace root and the ODBC driver, synchronises the two datasource
// runtime parameters and initialises (which loads the metadata dictionary).
// The destructor uninitialises it.
class PlatformContext {
public:
    PlatformContext(const std::string& workspaceRoot, const std::string& configRecord, const std::string& businessRecord);
    ~PlatformContext();
    PlatformContext(const PlatformContext&) = delete;
    PlatformContext& operator=(const PlatformContext&) = delete;
};

}  // namespace testsupport
