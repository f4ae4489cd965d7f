#pragma once
// Addresses of the throwaway services that scripts/test (scripts/services) starts.
#include <string>

namespace testsupport {

// Value of an environment variable; fails the calling test (throws) when unset,
// so a test that needs a service can never pass without it.
std::string RequireEnv(const char* name);
std::string GetEnvOr(const char* name, const std::string& fallback);

struct PgServer {
    std::string host;
    int port = 0;
    std::string adminUser;
    std::string adminPassword;
    std::string odbcDriver;  // "PostgreSQL Unicode"
};
PgServer GetPgServer();

struct EtcdEndpoint {
    std::string endpoint;  // http://127.0.0.1:port
    std::string user;
    std::string password;
};
// The shared etcd of scripts/services (auth enabled). Tests that write fixed
// installation keys start a private EtcdServer instead.
EtcdEndpoint GetSharedEtcd();

// A fresh password for a test login; it is also recorded in the file named by
// UPGRADE_TEST_SECRETS_FILE (when set), so scripts/test can check that no test
// password ever reaches the run's output.
std::string NewTestPassword(const std::string& prefix);

// A short random suffix of lower-case letters and digits.
std::string RandomSuffix(size_t n = 10);

}  // namespace testsupport
