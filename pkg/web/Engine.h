#pragma once
// The web engine: routes matched by method and exact path, route groups, a chain
// of middlewares for requests that no route matches, a handler for what remains
// unmatched, a request log line per request on the console, and recovery that
// answers 500 without a body when a handler fails unexpectedly.
#include "pkg/errors/Error.h"
#include "pkg/web/Context.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace httplib {
class Server;
}

namespace web {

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
    const std::vector<Route>& Routes() const { return m_routes; }

    // Serves on every interface; returns when serving ends (the server failed or Stop).
    Error Run(int port);
    void Stop();

private:
    void Dispatch(Context& c);
    std::vector<Route> m_routes;
    std::vector<Middleware> m_middlewares;
    Handler m_noRoute;
    std::unique_ptr<httplib::Server> m_server;
};

}  // namespace web
