#include "pkg/web/Engine.h"

#include <httplib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <ctime>

namespace web {

namespace {

std::atomic<Mode> g_mode{Mode::Debug};
thread_local std::chrono::steady_clock::time_point t_requestStart;

void WriteLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// One console line per request: time, status, latency, client, method and path.
void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    auto elapsed = std::chrono::steady_clock::now() - t_requestStart;
    double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof(when), "%Y/%m/%d - %H:%M:%S", &local);
    char buf[160];
    std::snprintf(buf, sizeof(buf), "[UPGRADE] %s | %3d | %10.3fms | %15s | %-7s ", when, res.status, ms,
                  req.remote_addr.c_str(), req.method.c_str());
    WriteLine(std::string(buf) + "\"" + req.path + "\"\n");
}

// Only SO_REUSEADDR: a port that another listener holds must make serving fail.
void SocketOptions(socket_t sock)
{
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
}

}  // namespace

void SetMode(Mode mode) { g_mode = mode; }
Mode GetMode() { return g_mode; }

std::string RouteGroup::FullPath(const std::string& relativePath) const
{
    std::string rel = relativePath;
    while (!rel.empty() && rel.front() == '/') rel.erase(rel.begin());
    std::string base = m_prefix;
    while (!base.empty() && base.back() == '/') base.pop_back();
    return rel.empty() ? (base.empty() ? "/" : base) : base + "/" + rel;
}

void RouteGroup::GET(const std::string& relativePath, Handler h) { m_engine.Handle("GET", FullPath(relativePath), std::move(h)); }
void RouteGroup::PUT(const std::string& relativePath, Handler h) { m_engine.Handle("PUT", FullPath(relativePath), std::move(h)); }
void RouteGroup::POST(const std::string& relativePath, Handler h) { m_engine.Handle("POST", FullPath(relativePath), std::move(h)); }

Engine::Engine() : m_server(std::make_unique<httplib::Server>()) {}
Engine::~Engine() = default;

void Engine::Handle(const std::string& method, const std::string& path, Handler h)
{
    if (g_mode == Mode::Debug) WriteLine("[UPGRADE-debug] " + method + " " + path + "\n");
    m_routes.push_back({method, path, std::move(h)});
}

void Engine::Use(Middleware m) { m_middlewares.push_back(std::move(m)); }
void Engine::NoRoute(Handler h) { m_noRoute = std::move(h); }

void Engine::Dispatch(Context& c)
{
    // HEAD is answered by the GET routes (the body is not sent).
    const std::string& method = c.Method() == "HEAD" ? std::string("GET") : c.Method();
    for (const Route& r : m_routes) {
        if (r.path == c.Path() && r.method == method) {
            r.handler(c);
            return;
        }
    }
    for (const Middleware& m : m_middlewares) {
        if (m(c)) return;
    }
    if (m_noRoute) {
        m_noRoute(c);
    } else {
        c.Data(404, "text/plain; charset=utf-8", "404 page not found");
    }
}

Error Engine::Run(int port)
{
    httplib::Server& svr = *m_server;
    svr.new_task_queue = [] { return new httplib::ThreadPool(64); };
    svr.set_socket_options(SocketOptions);
    svr.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        t_requestStart = std::chrono::steady_clock::now();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_logger(LogRequest);
    svr.set_exception_handler([](const httplib::Request& req, httplib::Response& res, std::exception_ptr ep) {
        std::string what = "unknown failure";
        try {
            if (ep) std::rethrow_exception(ep);
        } catch (const std::exception& e) {
            what = e.what();
        } catch (...) {
        }
        std::fprintf(stderr, "[Recovery] %s %s: handler failed: %s\n", req.method.c_str(), req.path.c_str(), what.c_str());
        res.status = 500;
        res.body.clear();
        res.headers.clear();
    });
    auto dispatch = [this](const httplib::Request& req, httplib::Response& res) {
        Context c(req, res);
        Dispatch(c);
    };
    // Every method that may carry a body is read here, not by the HTTP library,
    // which would keep any body whole in memory.
    auto dispatchWithBody = [this](const httplib::Request& req, httplib::Response& res,
                                   const httplib::ContentReader& reader) {
        Context c(req, res, reader);
        if (!c.IsForm()) {
            switch (c.ReadBody(m_bodyLimit)) {
            case Context::BodyRead::Whole:
                break;
            case Context::BodyRead::TooLarge:
                c.ErrorObject(413, "http: request body too large");
                return;
            case Context::BodyRead::Broken:
                c.ErrorObject(400, "http: the request body was not received whole");
                return;
            }
        }
        try {
            Dispatch(c);
        } catch (...) {
            c.SkipForm();
            throw;
        }
        c.SkipForm();
    };
    svr.Get(".*", dispatch);
    svr.Post(".*", dispatchWithBody);
    svr.Put(".*", dispatchWithBody);
    svr.Patch(".*", dispatchWithBody);
    svr.Delete(".*", dispatchWithBody);
    svr.Options(".*", dispatch);
    if (!svr.listen("0.0.0.0", port)) {
        return Error::New("listen tcp :" + std::to_string(port) + ": the server could not serve on the port");
    }
    return {};
}

void Engine::Stop() { m_server->stop(); }

}  // namespace web
