#pragma once
// The panel's etcd access: the settings file install/setup_info/etcd.json and the
// per-call operations (each reads the settings afresh, makes a client, performs
// one read or write and closes the client). The clients share one etcd login per
// endpoint set and user (see pkg/etcd/Client.h), so a call logs in only when no
// token is held for the settings' password or etcd refused the one held.
#include "pkg/errors/Error.h"
#include "pkg/etcd/Client.h"

#include <string>
#include <vector>

namespace logging {
class Logger;
}

namespace setupkit::etcd {

using errorhandler::Error;
using errorhandler::Result;

inline const std::string kUpgradeVersionKey = "/vorn/plm/upgrade/version";
inline const std::string kUpgradeDatabaseKey = "/vorn/plm/upgrade/database";
inline const std::string kInstallPlatformPrefix = "/vorn/plm/installed/platform/";
inline const std::string kRuntimeGlobalPrefix = "/vorn/plm/runtime/global/";
inline const std::string kRuntimePrefix = "/vorn/plm/runtime/";
inline const std::string kServicesPrefix = "/vorn/plm/services/";
inline const std::string kConfigDatasourceKey = "/vorn/plm/runtime/global/config_datasource";

struct EtcdInfo {
    std::string schema;
    std::vector<std::string> default_hosts;
    std::vector<std::string> installed_hosts;
    std::string user;
    std::string password;  // stored form
    // TLS of "https://" endpoints: PEM files of the CA that signed etcd's
    // certificate (none: the system's CAs), and of the client's own certificate
    // and key when etcd asks for one. A relative path is taken below the folder
    // of etcd.json. Members left out of the file stay empty.
    std::string ca_file;
    std::string cert_file;
    std::string key_file;

    // Writes the record back to etcd.json, indented with one tab per level.
    Error SaveToFile() const;
};

Result<EtcdInfo> GetEtcdInfo();

struct EtcdSettings {
    std::vector<std::string> endpoints;
    std::string user;
    std::string password;
    std::string caFile, certFile, keyFile;  // absolute, or empty
};
// Endpoints: "installed_hosts" when non-empty, else "default_hosts", as written;
// the password decrypted when the flag is set and it is not empty.
Result<EtcdSettings> ReadEtcdConfigFromFile(bool decrypt);

// The value of the key; empty when it does not exist.
Result<std::string> GetStringFromEtcd(const std::string& key);
Result<std::vector<::etcd::KeyValue>> GetKVWithPrefixFromEtcd(const std::string& prefix);
Error PutToEtcd(const std::string& key, const std::string& value);
Result<std::string> GetStringFromEtcdInstallPlatform(const std::string& name);
Result<std::string> GetStringFromEtcdRuntimeGlobal(const std::string& name);
// Reads the settings and makes (then closes) a client; errors are logged through the
// logger. While a token is held for the settings' password, nothing is sent to etcd.
Error CheckEtcdExist(logging::Logger& logger);

}  // namespace setupkit::etcd
