#include "pkg/etcd/Client.h"

#include "pkg/crypto/Base64.h"
#include "pkg/log/Logger.h"

#include <httplib.h>
#include <nlohmann/json.hpp>

namespace etcd {

namespace {

using nlohmann::json;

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

std::string JoinEndpoints(const std::vector<std::string>& eps)
{
    std::string s = "[";
    for (size_t i = 0; i < eps.size(); ++i) s += (i ? " " : "") + eps[i];
    return s + "]";
}

}  // namespace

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

Result<std::shared_ptr<Client>> Client::NewClient(const Config& config, std::shared_ptr<logging::Logger> logger)
{
    auto fail = [&](Error e) -> Result<std::shared_ptr<Client>> {
        if (logger) logger->ErrErrf("New Etcd Client Error, endpoints:%s", e, JoinEndpoints(config.Endpoints));
        return e;
    };
    if (config.Endpoints.empty()) return fail(Error::New("etcdclient: no available endpoints"));
    std::shared_ptr<Client> c(new Client());
    c->m_config = config;
    c->m_logger = std::move(logger);
    for (const std::string& ep : config.Endpoints) {
        std::string base = ep;
        if (base.rfind("http://", 0) != 0) {
            if (base.find("://") != std::string::npos) {
                return fail(Error::New("etcdclient: unsupported endpoint scheme: " + ep));
            }
            base = "http://" + base;
        }
        while (!base.empty() && base.back() == '/') base.pop_back();
        c->m_endpoints.push_back({base, ep});
    }
    if (!config.User.empty()) {
        if (Error e = c->Authenticate()) return fail(e);
    }
    return c;
}

Client::~Client() { Close(); }

void Client::Close() { m_closed = true; }

Error Client::Authenticate()
{
    json body = {{"name", m_config.User}, {"password", m_config.UserToken}};
    auto r = Call("/v3/auth/authenticate", body.dump(), false);
    if (!r.Ok()) return r.err;
    json reply = json::parse(r.value, nullptr, false);
    if (!reply.is_object() || !reply.contains("token") || !reply["token"].is_string()) {
        return Error::New("etcdclient: authentication gave no token");
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_token = reply["token"].get<std::string>();
    return {};
}

Result<std::string> Client::Call(const std::string& path, const std::string& body, bool withToken)
{
    if (m_closed) return Error::New("etcdclient: the client is closed");
    std::string token;
    size_t start = 0;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        token = m_token;
        start = m_active;
    }
    Error last;
    for (size_t i = 0; i < m_endpoints.size(); ++i) {
        size_t idx = (start + i) % m_endpoints.size();
        const Endpoint& ep = m_endpoints[idx];
        httplib::Client cli(ep.base);
        auto dial = std::chrono::duration_cast<std::chrono::microseconds>(m_config.DialTimeout);
        auto call = std::chrono::duration_cast<std::chrono::microseconds>(m_config.maxInvokeCallTimeout);
        cli.set_connection_timeout(dial.count() / 1000000, dial.count() % 1000000);
        cli.set_read_timeout(call.count() / 1000000, call.count() % 1000000);
        cli.set_write_timeout(call.count() / 1000000, call.count() % 1000000);
        httplib::Headers headers;
        if (withToken && !token.empty()) headers.emplace("Authorization", token);
        auto res = cli.Post(path, headers, body, "application/json");
        if (!res) {
            last = Error::New("etcdclient: " + ep.text + ": " + httplib::to_string(res.error()));
            continue;  // try the next endpoint
        }
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            m_active = idx;
        }
        json reply = json::parse(res->body, nullptr, false);
        if (reply.is_object() && (reply.contains("error") || reply.contains("message")) && !reply.contains("header")) {
            std::string msg = reply.value("message", std::string());
            if (msg.empty() && reply["error"].is_string()) msg = reply["error"].get<std::string>();
            return Error::New(msg.empty() ? "etcdserver: request failed" : msg);
        }
        if (res->status != 200 || reply.is_discarded()) {
            return Error::New("etcdclient: unexpected reply with HTTP status " + std::to_string(res->status));
        }
        return res->body;
    }
    return last;
}

Result<std::string> Client::GetStringValue(const std::string& key)
{
    json body = {{"key", crypto::EnCodeBase64(key)}};
    auto r = Call("/v3/kv/range", body.dump(), true);
    Error err = r.err;
    std::string value;
    if (r.Ok()) {
        json reply = json::parse(r.value, nullptr, false);
        const json* kvs = reply.is_object() && reply.contains("kvs") ? &reply["kvs"] : nullptr;
        if (kvs && kvs->is_array() && !kvs->empty()) {
            const json& kv = (*kvs)[0];
            auto v = crypto::DeCodeBase64(kv.value("value", std::string()));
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
    std::string key = prefix.empty() ? std::string(1, '\0') : prefix;
    json body = {{"key", crypto::EnCodeBase64(key)},
                 {"range_end", crypto::EnCodeBase64(PrefixRangeEnd(prefix))},
                 {"sort_order", "ASCEND"},
                 {"sort_target", "KEY"}};
    auto r = Call("/v3/kv/range", body.dump(), true);
    Error err = r.err;
    PrefixRead out;
    if (r.Ok()) {
        json reply = json::parse(r.value, nullptr, false);
        if (reply.contains("header")) out.revision = ToInt64(reply["header"].value("revision", json()));
        if (reply.contains("kvs") && reply["kvs"].is_array()) {
            for (const json& kv : reply["kvs"]) {
                auto k = crypto::DeCodeBase64(kv.value("key", std::string()));
                auto v = crypto::DeCodeBase64(kv.value("value", std::string()));
                if (!k.Ok() || !v.Ok()) {
                    err = Error::New("etcdclient: bad key or value in reply");
                    break;
                }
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

Error Client::Put(const std::string& key, const std::string& value)
{
    json body = {{"key", crypto::EnCodeBase64(key)}, {"value", crypto::EnCodeBase64(value)}};
    auto r = Call("/v3/kv/put", body.dump(), true);
    if (!r.Ok()) {
        if (m_logger) m_logger->ErrErrf("Put key=%s value=%s failed", r.err, key, value);
        return r.err;
    }
    return {};
}

}  // namespace etcd
