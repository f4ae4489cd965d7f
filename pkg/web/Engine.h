#pragma once
// The web engine: routes matched by method and exact path, route groups, a chain
// of middlewares for requests that no route matches, a handler for what remains
// unmatched, a request log line per request on the console, and recovery that
// answers 500 without a body when a handler fails unexpectedly.
//
// Request bodies: one that is no multipart/form-data is read whole before any
// handler runs; when it is larger than the body limit it is read to its end
// without being kept and answered 413 with {"error": "http: request body too
// large"}, and no handler runs. A multipart/form-data body is left to the handler
// (Context::ReadForm); what the handler leaves unread is read and dropped after it.
// A request with neither a Content-Length nor a Transfer-Encoding has no body.
// A request whose method the engine does not route (not GET, HEAD, POST, PUT,
// PATCH, DELETE or OPTIONS) goes to the unmatched-request handling like any
// other unmatched request; its connection ends with the reply.
//
// Connections: each is served on a thread of its own, so idle or slow clients
// do not hold up the others. A request's line and headers must all arrive within
// the header timeout, counted from when its connection is ready for it (accepted,
// or the previous reply sent); otherwise the request is dropped, unanswered, with
// its connection. Bodies and handlers are not bound by it.
#include "pkg/errors/Error.h"
#include "pkg/web/Context.h"

#include <chrono>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace web {

class GuardedServer;
using errorhandler::Error;
using Handler = std::function<void(Context&)>;
// A middleware of unmatched requests; true when it answered the request.
using Middleware = std::function<bool(Context&)>;

enum class Mode { Debug, Release };
// The process-wide engine mode (debug: routes are listed when registered).
void SetMode(Mode mode);
Mode GetMode();

struct Route {
    std::string method;
    std::string path;
    Handler handler;
};

class Engine;

class RouteGroup {
public:
    RouteGroup(Engine& engine, std::string prefix) : m_engine(engine), m_prefix(std::move(prefix)) {}
    // The full path is the group path, "/", and the relative path without its leading "/".
    void GET(const std::string& relativePath, Handler h);
    void PUT(const std::string& relativePath, Handler h);
    void POST(const std::string& relativePath, Handler h);
    std::string FullPath(const std::string& relativePath) const;

private:
    Engine& m_engine;
    std::string m_prefix;
};

// Ample for every record a route takes as JSON.
constexpr size_t kDefaultBodyLimit = 16 * 1024 * 1024;

// The header timeout is a setting: this environment variable, whole seconds from
// 1 to 3600; unset or empty, the default.
constexpr const char* kHeaderTimeoutVariable = "UPGRADE_HEADER_TIMEOUT";
constexpr std::chrono::seconds kDefaultHeaderTimeout{5};
constexpr std::chrono::seconds kMaxHeaderTimeout{3600};
// The setting's value, or an error naming the variable when it holds no such number.
errorhandler::Result<std::chrono::milliseconds> HeaderTimeoutSetting();

class Engine {
public:
    Engine();
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    void Handle(const std::string& method, const std::string& path, Handler h);
    RouteGroup Group(const std::string& prefix) { return RouteGroup(*this, prefix); }
    // Middlewares run, in the order added, for requests that no route matches.
    void Use(Middleware m);
    // The handler of requests that neither a route nor a middleware answered.
    void NoRoute(Handler h);
    void SetBodyLimit(size_t bytes) { m_bodyLimit = bytes; }
    // In place of the setting (HeaderTimeoutSetting), which Run reads otherwise.
    void SetHeaderTimeout(std::chrono::milliseconds timeout) { m_headerTimeout = timeout; }
    const std::vector<Route>& Routes() const { return m_routes; }

    // Serves on every interface, IPv6 and IPv4 where the machine has both;
    // returns when serving ends (the server failed or Stop), or at once with an
    // error when the header timeout setting is not valid.
    Error Run(int port);
    void Stop();

private:
    void Dispatch(Context& c);
    std::vector<Route> m_routes;
    std::vector<Middleware> m_middlewares;
    Handler m_noRoute;
    size_t m_bodyLimit = kDefaultBodyLimit;
    std::chrono::milliseconds m_headerTimeout{0};  // 0: the setting
    std::unique_ptr<GuardedServer> m_server;
};

}  // namespace web
