#pragma once
// A loopback stand-in of the platform's HTTP services, with a store behind them
// and a record of every request it received.
//
//   platformservices::Settings settings = platformservices::LoadSettingsFile(path, workspaceRoot);
//   platformservices::ServicesStandIn services(settings);
//   services.Start("127.0.0.1", 0);                    // 0: any free port
//   ... requests to services.BaseAddress() ...
//   for (const auto& r : services.Requests()) ...       // method, target, headers, body
//
// Services and paths (names in paths are single percent-decoded segments):
//   config        GET  /api/config/server_config/kind/vaultd/instances   -> ["<instance>", ...]
//                 GET  /api/config/service_config/service/<s>/config_directory/<d>/config_name/<n>
//                 PUT  /api/config/management/service_config/service/<s>/config_directory/<d>/config_name/<n>
//                      (the body, a JSON object, is the item; GET answers it; 404 when absent)
//   vault         GET  /api/vault_<instance>/virtual_disk   -> [{"virtual_disk", "paths": [...]}, ...]
//                 PUT | GET | DELETE  /api/vault_<instance>/files/<virtual disk>/<path>/<file name>
//                      (the stored file's bytes; the disk must be one of the instance's and the
//                      path one of the disk's)
//   meta          GET  /api/meta/property_sets/internal_name/<name>   -> the released property-set
//                      element of the configuration database ({"internal_name", "properties", ...})
//   persistence   POST /api/persistence/nodes/internal_name/<class>/func/store
//                      {"entity": {...}, "links": {"<link>": {...}}} -> the same with the new ids:
//                      the object (and each link, its role B the new object) is inserted into the
//                      business database, tables and columns from the metadata dictionary, ids
//                      from the sequences "seq_id_<class>"
//   workflow_meta POST | GET  /api/workflow_meta/management/organizations/internal_name/<n>/object_id/<o>/templates
//                 POST | GET  /api/workflow_meta/management/meta_classes/internal_name/<c>/templates
//                      {"templates": [{"id", ...}]}: registrations, a template of the same "id" replaced
// Every request must carry a non-empty "X-VORN-ServerAuth" header (401 otherwise).
// Errors answer {"error": text}: 400 bad request, 401, 404 absent, 405 wrong method,
// 503 a service without its database, 500 a failed store.
//
// Stored state lives in the store folder: vault/, config/, workflow_meta/ (one file per
// item; names from requests are encoded into single file names, so nothing is written
// outside the folder), and survives a restart.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class CDBConnection;
class CMetaDictionary;

namespace platformservices {

struct VirtualDisk {
    std::string name;
    std::vector<std::string> paths;
};

struct VaultInstance {
    std::string name;
    std::vector<VirtualDisk> disks;
};

struct Settings {
    // Where the stand-in listens: a loopback address ("http://127.0.0.1:9101"); empty
    // when the caller passes it to Start itself.
    std::string address;
    std::string storeFolder;
    std::vector<VaultInstance> vaultInstances;
    // The databases behind the meta and persistence services: each call opens a new
    // connection. Unset, those services answer 503.
    std::function<std::shared_ptr<CDBConnection>()> configDatabase;
    std::function<std::shared_ptr<CDBConnection>()> businessDatabase;
    // The metadata dictionary of the persistence service; unset, it is loaded from
    // the configuration database at each store.
    std::function<std::shared_ptr<CMetaDictionary>()> dictionary;
};

// Puts the process-wide platform context (kel/context.h) behind the meta and
// persistence services: its configuration and business databases and its
// metadata dictionary, as they are at each call.
void UseEngineDatabases(Settings& settings);

// Reads the settings file (JSON):
//   {"address": "http://127.0.0.1:9101", "store": "run/platform_services",
//    "vault_instances": [{"name": "vault01",
//                         "virtual_disks": [{"virtual_disk": "disk01", "paths": ["/vault01/files"]}]}]}
// A relative "store" is taken from `baseFolder`. Throws CKELException
// (KELCode::JsonFormatError) naming the file for a malformed file.
Settings LoadSettingsFile(const std::string& path, const std::string& baseFolder);
Settings ParseSettings(const std::string& text, const std::string& baseFolder);

// Splits "http://127.0.0.1:9101" into host and port (0: any free port); false for
// anything but http on a loopback host (127.0.0.1, localhost, [::1]) with a port.
bool ParseLoopbackAddress(const std::string& address, std::string& host, int& port);
// The hosts the stand-in listens on: 127.0.0.1, localhost and ::1.
bool IsLoopbackHost(const std::string& host);

struct RecordedRequest {
    std::string method;
    std::string target;  // path and query as received (percent-encoded)
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;    // the first kRecordedBodyBytes bytes
    bool bodyTruncated = false;
    int status = 0;      // the status answered
};
constexpr size_t kRecordedBodyBytes = 64 * 1024;

class ServicesStandIn {
public:
    explicit ServicesStandIn(Settings settings);
    ~ServicesStandIn();  // stops
    ServicesStandIn(const ServicesStandIn&) = delete;
    ServicesStandIn& operator=(const ServicesStandIn&) = delete;

    // Starts listening on a loopback host (port 0: any free port) and returns when
    // requests are accepted; an object starts once. Throws CKELException when the host is not a loopback
    // one, the store folder cannot be made or the port cannot be bound.
    void Start(const std::string& host, int port);
    void Stop();
    int Port() const;
    // "http://<host>:<port>".
    std::string BaseAddress() const;

    // A copy of the record so far, in the order the requests were answered.
    std::vector<RecordedRequest> Requests() const;
    void ClearRequests();
    // Also appends each request to this file as one JSON line, the value of
    // "X-VORN-ServerAuth" replaced by "***" (the record held in memory keeps it).
    void SetRecordFile(const std::string& path);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace platformservices
