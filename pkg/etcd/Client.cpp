/*
 * Implements the etcd client by posting JSON to etcd's gateway with the httplib client, over
 * OpenSSL for https endpoints. NewClient parses the endpoints, checks the TLS files and, when a
 * user is set, joins the process-wide session for that user and endpoint set, logging in through
 * Token. Each read or write builds a body with base64 keys and passes it to Call. Call fetches the
 * shared token and repeats the request once if etcd refuses that token. Post tries each endpoint
 * in turn, starting from the last one that answered, and separates etcd error objects from
 * successful replies.
 */
#include "pkg/etcd/Client.h"

#include "pkg/crypto/Base64.h"
#include "pkg/log/Logger.h"
#include "pkg/sys/Sigpipe.h"

#include <httplib.h>
#include <nlohmann/json.hpp>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

#include <algorithm>
#include <map>
#include <stdexcept>

namespace etcd {

namespace {

using nlohmann::json;

// etcd's answers to a token it no longer accepts: unknown (expired, invalidated
// by a password change) or issued before the last change of users and roles.
const char* const kInvalidToken = "etcdserver: invalid auth token";
const char* const kOldAuthRevision = "etcdserver: revision of auth store is old";

// The raw 32-byte digest lets a session tell whether its token came from the same password without
// the session keeping the password.
std::string Sha256(const std::string& text)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr) != 1) {
        throw std::runtime_error("etcdclient: SHA-256 is not available");
    }
    return std::string(reinterpret_cast<const char*>(md), len);
}

// The gateway encodes 64-bit numbers as JSON strings such as "42", so both integers and strings
// are accepted. Anything else, or a string that does not parse, gives 0.
int64_t ToInt64(const json& v)
{
    if (v.is_number_integer()) return v.get<int64_t>();
    if (v.is_string()) {
        try {
            return std::stoll(v.get<std::string>());
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

// {"a:1","b:2"} gives "[a:1 b:2]", which is used only in log records.
std::string JoinEndpoints(const std::vector<std::string>& eps)
{
    std::string s = "[";
    for (size_t i = 0; i < eps.size(); ++i) s += (i ? " " : "") + eps[i];
    return s + "]";
}

// OpenSSL's text of the last failure on this thread.
std::string OpensslError()
{
    // ERR_get_error returns the oldest queued error. Clearing the queue afterwards keeps leftovers
    // from being reported by a later call.
    unsigned long code = ERR_get_error();
    ERR_clear_error();
    if (code == 0) return "unknown failure";
    char text[256];
    ERR_error_string_n(code, text, sizeof(text));
    return text;
}

// Loads the TLS files as the HTTP client will, so that a file that cannot be
// used is named before a call fails with a bare handshake error.
Error CheckTlsFiles(const Config& c)
{
    // True when exactly one of the two files is named.
    if (c.CertFile.empty() != c.KeyFile.empty()) {
        return Error::New("etcdclient: a client certificate needs its key and a key its certificate");
    }
    std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)> ctx(SSL_CTX_new(TLS_client_method()), &SSL_CTX_free);
    if (!ctx) return Error::New("etcdclient: TLS is not available: " + OpensslError());
    if (!c.CAFile.empty() && SSL_CTX_load_verify_locations(ctx.get(), c.CAFile.c_str(), nullptr) != 1) {
        return Error::New("etcdclient: cannot use the CA file " + c.CAFile + ": " + OpensslError());
    }
    if (!c.CertFile.empty()) {
        if (SSL_CTX_use_certificate_chain_file(ctx.get(), c.CertFile.c_str()) != 1) {
            return Error::New("etcdclient: cannot use the client certificate " + c.CertFile + ": " + OpensslError());
        }
        // Also refuses a key of another certificate.
        if (SSL_CTX_use_PrivateKey_file(ctx.get(), c.KeyFile.c_str(), SSL_FILETYPE_PEM) != 1) {
            return Error::New("etcdclient: cannot use the client key " + c.KeyFile + ": " + OpensslError());
        }
    }
    return {};
}

}  // namespace

// The password is stored in UserToken, and NewClient later hashes it and sends it in the login
// body.
Config DefaultConfig(std::vector<std::string> endpoints, std::string user, std::string password)
{
    Config c;
    c.Endpoints = std::move(endpoints);
    c.DialKeepAlive = std::chrono::milliseconds(0);
    c.DialTimeout = std::chrono::seconds(3);
    c.User = std::move(user);
    c.UserToken = std::move(password);
    c.LeaseDefaultTTL = 900;
    c.maxInvokeCallTimeout = std::chrono::seconds(15);
    return c;
}

// Strips trailing 0xff bytes, because they cannot be incremented, then increments the last
// remaining byte. For example "abc" gives "abd" and "a\xff" gives "b"; an empty prefix, or one
// made only of 0xff bytes, gives "\0".
std::string PrefixRangeEnd(const std::string& prefix)
{
    std::string end = prefix;
    while (!end.empty()) {
        unsigned char last = static_cast<unsigned char>(end.back());
        if (last < 0xff) {
            end.back() = static_cast<char>(last + 1);
            return end;
        }
        end.pop_back();
    }
    return std::string(1, '\0');
}

// A login shared by every client of one endpoint set and user.
struct Client::Session {
    std::mutex login;  // one login at a time
    std::mutex mutex;  // guards the two fields below
    std::string token;
    std::string passwordDigest;  // of the password the token was obtained with
};

// The key is the user followed by the sorted endpoints, each after a newline, so endpoint order
// does not matter. Sessions stay in the static map for the life of the process.
std::shared_ptr<Client::Session> Client::SharedSession(const Config& config)
{
    static std::mutex mutex;
    static std::map<std::string, std::shared_ptr<Session>> sessions;
    std::vector<std::string> endpoints = config.Endpoints;
    std::sort(endpoints.begin(), endpoints.end());
    std::string key = config.User;
    for (const std::string& ep : endpoints) key += '\n' + ep;
    std::lock_guard<std::mutex> lock(mutex);
    // operator[] inserts an empty pointer for a new key, and the next line fills it.
    std::shared_ptr<Session>& s = sessions[key];
    if (!s) s = std::make_shared<Session>();
    return s;
}

// Every failure passes through fail, which logs it with the configured endpoints when a logger is
// given.
Result<std::shared_ptr<Client>> Client::NewClient(const Config& config, std::shared_ptr<logging::Logger> logger)
{
    auto fail = [&](Error e) -> Result<std::shared_ptr<Client>> {
        if (logger) logger->ErrErrf("New Etcd Client Error, endpoints:%s", e, JoinEndpoints(config.Endpoints));
        return e;
    };
    if (config.Endpoints.empty()) return fail(Error::New("etcdclient: no available endpoints"));
    // The constructor is private, so the client is created with new rather than make_shared.
    std::shared_ptr<Client> c(new Client());
    c->m_config = config;
    c->m_logger = logger;
    bool tls = false;
    for (const std::string& ep : config.Endpoints) {
        Endpoint e{ep, ep};
        if (ep.rfind("https://", 0) == 0) {
            e.tls = true;
        } else if (ep.rfind("http://", 0) != 0) {
            if (ep.find("://") != std::string::npos) {
                return fail(Error::New("etcdclient: unsupported endpoint scheme: " + ep));
            }
            e.base = "http://" + ep;
        }
        while (!e.base.empty() && e.base.back() == '/') e.base.pop_back();
        tls = tls || e.tls;
        c->m_endpoints.push_back(std::move(e));
    }
    // The TLS files are checked only when at least one endpoint is https.
    if (tls) {
        if (Error e = CheckTlsFiles(config)) return fail(e);
    }
    // Logging in here means a wrong password fails in NewClient, unless the session already holds
    // a token obtained with the same password.
    if (!config.User.empty()) {
        c->m_session = SharedSession(config);
        c->m_passwordDigest = Sha256(config.UserToken);
        if (auto token = c->Token(""); !token.Ok()) return fail(token.err);
    }
    return c;
}

Client::~Client() { Close(); }

void Client::Close() { m_closed = true; }

// held drops the shared token if it equals the refused one and hands out the token only when it
// was obtained with this client's password digest. The check runs again after taking the login
// mutex so that concurrent callers cause a single login.
Result<std::string> Client::Token(const std::string& refused)
{
    Session& s = *m_session;
    auto held = [&]() -> std::string {
        std::lock_guard<std::mutex> lock(s.mutex);
        if (s.token == refused) s.token.clear();
        return s.passwordDigest == m_passwordDigest ? s.token : std::string();
    };
    if (std::string t = held(); !t.empty()) return t;
    // Only the login mutex is held while authenticating, so other clients can keep reading a
    // matching token in the meantime.
    std::lock_guard<std::mutex> login(s.login);
    // Another caller may have logged in while this one waited.
    if (std::string t = held(); !t.empty()) return t;
    auto token = Authenticate();
    if (!token.Ok()) return token.err;
    std::lock_guard<std::mutex> lock(s.mutex);
    s.token = token.value;
    s.passwordDigest = m_passwordDigest;
    return token.value;
}

Result<std::string> Client::Authenticate()
{
    json body = {{"name", m_config.User}, {"password", m_config.UserToken}};
    // An empty token means no Authorization header is sent.
    auto r = Post("/v3/auth/authenticate", body.dump(), "");
    if (!r.Ok()) return r.err;
    // The no-throw parse yields a discarded value for bad JSON, and that value fails is_object.
    json reply = json::parse(r.value.body, nullptr, false);
    if (!reply.is_object() || !reply.contains("token") || !reply["token"].is_string() ||
        reply["token"].get<std::string>().empty()) {
        return Error::New("etcdclient: authentication gave no token");
    }
    return reply["token"].get<std::string>();
}

Result<std::string> Client::Call(const std::string& path, const std::string& body)
{
    // Close only sets this flag; a request already in flight is not interrupted.
    if (m_closed) return Error::New("etcdclient: the client is closed");
    std::string token;
    if (m_session) {
        auto t = Token("");
        if (!t.Ok()) return t.err;
        token = t.value;
    }
    auto r = Post(path, body, token);
    // tokenRefused can be set only when a token was sent. The request is repeated once, and a
    // second refusal comes back as etcd's error.
    if (r.value.tokenRefused && m_session) {
        auto fresh = Token(token);
        if (!fresh.Ok()) return fresh.err;
        r = Post(path, body, fresh.value);
    }
    if (!r.Ok()) return r.err;
    return r.value.body;
}

// Only transport failures, where status stays 0, move on to the next endpoint. Any HTTP answer
// ends the loop and becomes the active endpoint.
Result<Client::Reply> Client::Post(const std::string& path, const std::string& body, const std::string& token)
{
    size_t start = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        start = m_active;
    }
    Error last;
    for (size_t i = 0; i < m_endpoints.size(); ++i) {
        size_t idx = (start + i) % m_endpoints.size();
        const Endpoint& ep = m_endpoints[idx];
        // A fresh HTTP client is built for every attempt, and the client certificate and key are
        // passed only to https endpoints.
        httplib::Client cli(ep.base, ep.tls ? m_config.CertFile : "", ep.tls ? m_config.KeyFile : "");
        if (ep.tls) {
            if (!m_config.CAFile.empty()) cli.set_ca_cert_path(m_config.CAFile);
            cli.enable_server_certificate_verification(true);
        }
        // The durations are split into seconds and microseconds: 3 s becomes (3, 0), and 1500 ms
        // would become (1, 500000).
        auto dial = std::chrono::duration_cast<std::chrono::microseconds>(m_config.DialTimeout);
        auto call = std::chrono::duration_cast<std::chrono::microseconds>(m_config.maxInvokeCallTimeout);
        cli.set_connection_timeout(dial.count() / 1000000, dial.count() % 1000000);
        cli.set_read_timeout(call.count() / 1000000, call.count() % 1000000);
        cli.set_write_timeout(call.count() / 1000000, call.count() % 1000000);
        // The gateway sends its error replies chunked with a trailer, which the
        // HTTP client cannot take: the status and the body are kept as they
        // arrive, so that etcd's answer is known even when the end is refused.
        httplib::Request req;
        req.method = "POST";
        req.path = path;
        req.body = body;
        req.set_header("Content-Type", "application/json");
        if (!token.empty()) req.set_header("Authorization", token);
        int status = 0;
        std::string replyBody;
        req.response_handler = [&](const httplib::Response& r) {
            status = r.status;
            return true;
        };
        req.content_receiver = [&](const char* data, size_t n, uint64_t, uint64_t) {
            replyBody.append(data, n);
            return true;
        };
        // A TLS server that ends the connection (one that refuses the client's
        // certificate, for one) makes the TLS library's write raise SIGPIPE.
        sys::SigpipeBlock block;
        auto res = cli.send(req);
        // status is set as soon as the response headers arrive, so 0 means etcd gave no answer at
        // all.
        if (status == 0) {
            std::string why = httplib::to_string(res.error());
            if (res.error() == httplib::Error::SSLServerVerification) {
                why += ": " + std::string(X509_verify_cert_error_string(cli.get_openssl_verify_result()));
            }
            last = Error::New("etcdclient: " + ep.text + ": " + why);
            continue;  // try the next endpoint
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_active = idx;
        }
        json reply = json::parse(replyBody, nullptr, false);
        // Successful gateway replies carry a "header", and error objects carry "error" or
        // "message" without one. Body and status were captured before any failure at the end, so
        // such an object is recognised even when send reports an error.
        if (reply.is_object() && (reply.contains("error") || reply.contains("message")) && !reply.contains("header")) {
            std::string msg = reply.value("message", std::string());
            if (msg.empty() && reply["error"].is_string()) msg = reply["error"].get<std::string>();
            Reply answer;
            answer.tokenRefused = !token.empty() && (msg == kInvalidToken || msg == kOldAuthRevision);
            // The Reply is returned together with the error so that Call can see tokenRefused.
            return {answer, Error::New(msg.empty() ? "etcdserver: request failed" : msg)};
        }
        if (!res || status != 200 || reply.is_discarded()) {
            // etcd's gateway answers some refusals in plain text; its first line says why.
            std::string why = replyBody.substr(0, std::min(replyBody.find_first_of("\r\n"), size_t(200)));
            // The plain-text reason is appended only when the body was not a JSON object.
            return Error::New("etcdclient: unexpected reply with HTTP status " + std::to_string(status) +
                              (why.empty() || reply.is_object() ? "" : ": " + why));
        }
        return Reply{std::move(replyBody)};
    }
    // This is the error of the last endpoint tried, after every endpoint failed to answer.
    return last;
}

// A missing key yields no "kvs" array and so gives an empty value with no error.
Result<std::string> Client::GetStringValue(const std::string& key)
{
    json body = {{"key", crypto::EnCodeBase64(key)}};
    auto r = Call("/v3/kv/range", body.dump());
    Error err = r.err;
    std::string value;
    if (r.Ok()) {
        json reply = json::parse(r.value, nullptr, false);
        const json* kvs = reply.is_object() && reply.contains("kvs") ? &reply["kvs"] : nullptr;
        if (kvs && kvs->is_array() && !kvs->empty()) {
            const json& kv = (*kvs)[0];
            auto v = crypto::DeCodeBase64(kv.value("value", std::string()));
            // A value that fails to decode is returned as a wrapped error and logged together with
            // the key.
            if (!v.Ok()) err = Error::Wrap("etcdclient: bad value in reply", v.err);
            value = v.value;
        }
    }
    if (err) {
        if (m_logger) m_logger->ErrErrf("Get KV by key=%s failed", err, key);
        return err;
    }
    return value;
}

Result<PrefixRead> Client::GetKVWithPrefix(const std::string& prefix)
{
    // An empty prefix becomes key "\0" with range end "\0", which etcd treats as the whole key
    // space.
    std::string key = prefix.empty() ? std::string(1, '\0') : prefix;
    json body = {{"key", crypto::EnCodeBase64(key)},
                 {"range_end", crypto::EnCodeBase64(PrefixRangeEnd(prefix))},
                 {"sort_order", "ASCEND"},
                 {"sort_target", "KEY"}};
    auto r = Call("/v3/kv/range", body.dump());
    Error err = r.err;
    PrefixRead out;
    if (r.Ok()) {
        json reply = json::parse(r.value, nullptr, false);
        if (reply.contains("header")) out.revision = ToInt64(reply["header"].value("revision", json()));
        if (reply.contains("kvs") && reply["kvs"].is_array()) {
            for (const json& kv : reply["kvs"]) {
                auto k = crypto::DeCodeBase64(kv.value("key", std::string()));
                auto v = crypto::DeCodeBase64(kv.value("value", std::string()));
                // Decoding stops at the first bad key or value, and the pairs read so far are
                // dropped because the error is returned instead.
                if (!k.Ok() || !v.Ok()) {
                    err = Error::New("etcdclient: bad key or value in reply");
                    break;
                }
                // The version arrives as a JSON string, so ToInt64 converts it.
                out.kvs.push_back({k.value, v.value, ToInt64(kv.value("version", json()))});
            }
        }
    }
    if (err) {
        if (m_logger) m_logger->ErrErrf("Get KV by prefix=%s failed", err, prefix);
        return err;
    }
    return out;
}

// The body has no lease field, so the key does not expire.
Error Client::Put(const std::string& key, const std::string& value)
{
    json body = {{"key", crypto::EnCodeBase64(key)}, {"value", crypto::EnCodeBase64(value)}};
    auto r = Call("/v3/kv/put", body.dump());
    if (!r.Ok()) {
        if (m_logger) m_logger->ErrErrf("Put key=%s value=%s failed", r.err, key, value);
        return r.err;
    }
    return {};
}

}  // namespace etcd
