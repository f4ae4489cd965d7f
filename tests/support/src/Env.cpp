/*
 * Reads the test environment. Required variables throw with a hint on how to run the tests,
 * optional ones fall back to a default, and an empty value counts as unset. Also makes random
 * lowercase-alphanumeric suffixes and test passwords; each password is appended to a file when
 * UPGRADE_TEST_SECRETS_FILE is set.
 */
#include "testsupport/Env.h"

#include <cstdlib>
#include <fstream>
#include <mutex>
#include <random>
#include <stdexcept>

namespace testsupport {

std::string RequireEnv(const char* name)
{
    const char* v = std::getenv(name);
    if (v == nullptr || *v == '\0') {
        throw std::runtime_error(std::string("environment variable ") + name +
                                 " is not set: run the tests through scripts/test (or source the env file of scripts/services)");
    }
    return v;
}

std::string GetEnvOr(const char* name, const std::string& fallback)
{
    const char* v = std::getenv(name);
    return (v == nullptr || *v == '\0') ? fallback : std::string(v);
}

PgServer GetPgServer()
{
    PgServer s;
    s.host = RequireEnv("UPGRADE_PG_HOST");
    // std::stoi throws if the port variable is not a number.
    s.port = std::stoi(RequireEnv("UPGRADE_PG_PORT"));
    s.adminUser = RequireEnv("UPGRADE_PG_ADMIN_USER");
    s.adminPassword = RequireEnv("UPGRADE_PG_ADMIN_PASSWORD");
    s.odbcDriver = GetEnvOr("UPGRADE_PG_ODBC_DRIVER", "PostgreSQL Unicode");
    return s;
}

EtcdEndpoint GetSharedEtcd()
{
    EtcdEndpoint e;
    e.endpoint = RequireEnv("UPGRADE_ETCD_ENDPOINT");
    e.user = RequireEnv("UPGRADE_ETCD_USER");
    e.password = RequireEnv("UPGRADE_ETCD_PASSWORD");
    return e;
}

std::string RandomSuffix(size_t n)
{
    static const char alphabet[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    // Each thread has its own generator, seeded once from random_device, so concurrent callers
    // never share generator state.
    thread_local std::mt19937_64 rng{std::random_device{}()};
    // sizeof counts the terminating NUL, so subtracting 2 gives 35, the last index of the 36
    // usable characters.
    std::uniform_int_distribution<size_t> pick(0, sizeof(alphabet) - 2);
    std::string s;
    for (size_t i = 0; i < n; ++i) s += alphabet[pick(rng)];
    return s;
}

std::string NewTestPassword(const std::string& prefix)
{
    std::string password = prefix + RandomSuffix(12);
    if (const char* file = std::getenv("UPGRADE_TEST_SECRETS_FILE"); file && *file) {
        // The static mutex serialises appends from threads of this process, so two passwords never
        // interleave on one line.
        static std::mutex mutex;
        std::lock_guard<std::mutex> lock(mutex);
        std::ofstream out(file, std::ios::app);
        out << password << '\n';
    }
    return password;
}

}  // namespace testsupport
