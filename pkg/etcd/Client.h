#pragma once
// A thin etcd v3 client over etcd's JSON gateway (POST /v3/kv/range, /v3/kv/put,
// /v3/auth/authenticate). Keys and values travel base64-encoded.
//
// Endpoints are used as written: "http://host:port", "https://host:port", or a
// bare "host:port", which is plain HTTP. An https endpoint speaks TLS (OpenSSL)
// and checks the server's certificate and name against the CA file when the
// config names one, else against the system's CAs; a client certificate and
// key are shown when the config names them.
//
// With a user, the login is shared: every client of the process made for the same
// endpoint set and user uses one token, obtained by the first of them. A client
// logs in itself only when no token is held yet or the held one was obtained with
// another password; a wrong password so fails in NewClient, with etcd's error.
// When etcd refuses the token (invalid, expired, or from an older auth revision),
// the call logs in once more and is repeated once. Clients may be used from any
// thread; the token never appears in an error or a log record.
#include "pkg/errors/Error.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace logging {
class Logger;
}

namespace etcd {

using errorhandler::Error;
using errorhandler::Result;

struct Config {
    std::vector<std::string> Endpoints;
    std::vector<std::string> DialOptions;  // always empty here
    std::chrono::milliseconds DialKeepAlive{0};
    std::chrono::milliseconds DialTimeout{0};
    std::string User;
    std::string UserToken;  // the password in plain
    int64_t LeaseDefaultTTL = 0;
    std::chrono::milliseconds maxInvokeCallTimeout{0};
    // TLS of https endpoints (PEM files); empty: none.
    std::string CAFile;
    std::string CertFile;
    std::string KeyFile;
};

// Dial time-out 3 s, call time-out 15 s, keep-alive 0, lease default 900 s.
Config DefaultConfig(std::vector<std::string> endpoints, std::string user, std::string password);

struct KeyValue {
    std::string Key;
    std::string Value;
    int64_t Version = 0;
};

struct PrefixRead {
    std::vector<KeyValue> kvs;
    int64_t revision = 0;
};

// The end of the key range of every key that begins with the prefix: the prefix
// with its last byte (below 0xff) plus one; "\0" (the whole key space) when none.
std::string PrefixRangeEnd(const std::string& prefix);

class Client {
public:
    // "etcdclient: no available endpoints" for an empty endpoint list; TLS files
    // that cannot be used fail here, before anything is sent.
    static Result<std::shared_ptr<Client>> NewClient(const Config& config, std::shared_ptr<logging::Logger> logger);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    void Close();
    // The value of exactly that key; empty when the key does not exist.
    Result<std::string> GetStringValue(const std::string& key);
    // Every key beginning with the prefix, in ascending key order, with versions,
    // and the store revision.
    Result<PrefixRead> GetKVWithPrefix(const std::string& prefix);
    // Writes without a lease.
    Error Put(const std::string& key, const std::string& value);

    const Config& GetConfig() const { return m_config; }

private:
    struct Endpoint {
        std::string base;  // scheme://host:port
        std::string text;  // as configured
        bool tls = false;
    };
    struct Reply {
        std::string body;
        bool tokenRefused = false;  // etcd refused the token sent
    };
    struct Session;
    // The one session of the config's endpoint set and user.
    static std::shared_ptr<Session> SharedSession(const Config& config);
    Client() = default;
    // The shared token for this client's password, logging in when there is none;
    // refused: a token etcd refused, which is then not handed out again.
    Result<std::string> Token(const std::string& refused);
    Result<std::string> Authenticate();
    // POSTs a JSON body to a gateway path; the reply body on success.
    Result<std::string> Call(const std::string& path, const std::string& body);
    Result<Reply> Post(const std::string& path, const std::string& body, const std::string& token);

    Config m_config;
    std::vector<Endpoint> m_endpoints;
    std::shared_ptr<logging::Logger> m_logger;
    std::shared_ptr<Session> m_session;  // null without a user
    std::string m_passwordDigest;       // SHA-256 of the password
    std::mutex m_mutex;
    size_t m_active = 0;
    std::atomic<bool> m_closed{false};
};

}  // namespace etcd
