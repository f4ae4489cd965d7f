#include "pkg/web/Engine.h"

#include "pkg/web/ConnectionThreads.h"
#include "pkg/web/GuardedServer.h"

#include <httplib.h>
#include <netinet/in.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>

namespace web {

namespace {

// Room for hundreds of waiting connections besides the working ones; beyond it
// connections wait in turn. A thread idle for the linger time ends.
constexpr size_t kMaxConnectionThreads = 1024;
constexpr std::chrono::seconds kThreadLinger{10};

std::atomic<Mode> g_mode{Mode::Debug};

void WriteLine(const std::string& line)
{
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fflush(stdout);
}

// One console line per request: time, status, latency (from the request's first
// byte), client, method and path.
void LogRequest(const httplib::Request& req, const httplib::Response& res)
{
    auto elapsed = std::chrono::steady_clock::now() - GuardedServer::RequestArrived();
    double ms = std::chrono::duration<double, std::milli>(elapsed).count();
    time_t now = std::time(nullptr);
    struct tm local {};
    localtime_r(&now, &local);
    char when[32];
    std::strftime(when, sizeof(when), "%Y/%m/%d - %H:%M:%S", &local);
    char buf[160];
    // An IPv4 client of the dual-stack listener shows as its IPv4 address.
    std::string client = req.remote_addr.rfind("::ffff:", 0) == 0 ? req.remote_addr.substr(7) : req.remote_addr;
    std::snprintf(buf, sizeof(buf), "[UPGRADE] %s | %3d | %10.3fms | %15s | %-7s ", when, res.status, ms,
                  client.c_str(), req.method.c_str());
    // A request the library stopped reading at its first line has only its target.
    WriteLine(std::string(buf) + "\"" + (req.path.empty() ? req.target : req.path) + "\"\n");
}

// Only SO_REUSEADDR: a port that another listener holds must make serving fail.
// An IPv6 listener takes IPv4 clients too, whatever the system's default.
void SocketOptions(socket_t sock)
{
    int yes = 1, no = 0;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
    int family = 0;
    socklen_t len = sizeof(family);
    if (getsockopt(sock, SOL_SOCKET, SO_DOMAIN, &family, &len) == 0 && family == AF_INET6) {
        setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof(no));
    }
}

// Every connection holds a descriptor: the common soft limit of 1024 would refuse
// connections well below the thread cap where the hard limit allows more.
void RaiseOpenFileLimit()
{
    constexpr rlim_t wanted = 4 * kMaxConnectionThreads;
    rlimit lim{};
    if (getrlimit(RLIMIT_NOFILE, &lim) != 0 || lim.rlim_cur >= wanted) return;
    lim.rlim_cur = std::min(wanted, lim.rlim_max);
    setrlimit(RLIMIT_NOFILE, &lim);
}

// Whether this machine can listen on IPv6 and take IPv4 clients on the same socket.
bool DualStack()
{
    int sock = ::socket(AF_INET6, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (sock < 0) return false;
    int no = 0;
    sockaddr_in6 any{};
    any.sin6_family = AF_INET6;
    any.sin6_addr = in6addr_any;
    bool ok = setsockopt(sock, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof(no)) == 0 &&
              ::bind(sock, reinterpret_cast<sockaddr*>(&any), sizeof(any)) == 0;
    ::close(sock);
    return ok;
}

// The methods the engine reads requests of; the HTTP library answers any other
// one 400 itself, before it has read the request's headers.
bool RoutedMethod(const std::string& m)
{
    static const char* const methods[] = {"GET", "HEAD", "POST", "PUT", "PATCH", "DELETE", "OPTIONS"};
    return std::find(std::begin(methods), std::end(methods), m) != std::end(methods);
}

// A request line "METHOD target HTTP/1.x" with a method the engine does not route.
bool UnroutedMethod(const httplib::Request& req, const httplib::Response& res)
{
    if (res.status != 400 || req.method.empty() || RoutedMethod(req.method) || req.target.empty()) return false;
    if (req.version != "HTTP/1.1" && req.version != "HTTP/1.0") return false;
    // A method is an HTTP token.
    return std::all_of(req.method.begin(), req.method.end(), [](unsigned char ch) {
        return std::isalnum(ch) || std::strchr("!#$%&'*+-.^_`|~", ch) != nullptr;
    });
}

// Panic recovery: a handler that failed unexpectedly answers 500 without a body.
void Recover(const httplib::Request& req, httplib::Response& res, std::exception_ptr ep)
{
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
}

// Sends the reply and then ends the connection: what follows the request line
// on it was not read and is no request.
void CloseAfterReply(httplib::Response& res)
{
    auto body = std::make_shared<std::string>(std::move(res.body));
    res.body.clear();
    std::string type = res.get_header_value("Content-Type");
    res.headers.erase("Content-Type");
    res.set_header("Connection", "close");
    res.set_content_provider(body->size(), type.empty() ? "text/plain" : type.c_str(),
                             [body](size_t offset, size_t length, httplib::DataSink& sink) {
                                 sink.write(body->data() + offset, length);
                                 return false;  // the library ends the connection after a provider that fails
                             });
}

}  // namespace

errorhandler::Result<std::chrono::milliseconds> HeaderTimeoutSetting()
{
    const char* v = std::getenv(kHeaderTimeoutVariable);
    if (v == nullptr || *v == '\0') return std::chrono::milliseconds(kDefaultHeaderTimeout);
    std::string text = v;
    long long seconds = 0;
    bool digits = text.size() <= 4 && std::all_of(text.begin(), text.end(), [](unsigned char ch) {
        return std::isdigit(ch);
    });
    if (digits) seconds = std::stoll(text);
    if (!digits || seconds < 1 || seconds > kMaxHeaderTimeout.count()) {
        return Error::New(errorhandler::Sprintf("%s [%s] is not a whole number of seconds from 1 to %lld",
                                                kHeaderTimeoutVariable, text, static_cast<long long>(kMaxHeaderTimeout.count())));
    }
    return std::chrono::milliseconds(std::chrono::seconds(seconds));
}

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

Engine::Engine() : m_server(std::make_unique<GuardedServer>()) {}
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
    std::chrono::milliseconds headerTimeout = m_headerTimeout;
    if (headerTimeout.count() <= 0) {
        auto setting = HeaderTimeoutSetting();
        if (!setting.Ok()) return setting.err;
        headerTimeout = setting.value;
    }
    RaiseOpenFileLimit();
    GuardedServer& svr = *m_server;
    svr.SetHeaderTimeout(headerTimeout);
    svr.new_task_queue = [] { return new ConnectionThreads(kMaxConnectionThreads, kThreadLinger); };
    svr.set_socket_options(SocketOptions);
    // Runs once the headers are in, before any of the body is read.
    svr.set_pre_routing_handler([](const httplib::Request&, httplib::Response&) {
        GuardedServer::HeadersComplete();
        return httplib::Server::HandlerResponse::Unhandled;
    });
    svr.set_logger(LogRequest);
    svr.set_exception_handler(Recover);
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
    // A method no route table knows is answered as an unmatched request.
    svr.set_error_handler(httplib::Server::HandlerWithResponse([this](const httplib::Request& req,
                                                                      httplib::Response& res) {
        if (!UnroutedMethod(req, res)) return httplib::Server::HandlerResponse::Unhandled;
        httplib::Request request = req;
        request.path = httplib::detail::decode_url(req.target.substr(0, req.target.find('?')), false);
        res = httplib::Response();
        try {
            Context c(request, res);
            Dispatch(c);
        } catch (...) {
            Recover(request, res, std::current_exception());
        }
        CloseAfterReply(res);
        return httplib::Server::HandlerResponse::Handled;
    }));
    svr.Get(".*", dispatch);
    svr.Post(".*", dispatchWithBody);
    svr.Put(".*", dispatchWithBody);
    svr.Patch(".*", dispatchWithBody);
    svr.Delete(".*", dispatchWithBody);
    svr.Options(".*", dispatch);
    if (!svr.Listen(DualStack() ? "::" : "0.0.0.0", port)) {
        return Error::New("listen tcp :" + std::to_string(port) + ": the server could not serve on the port");
    }
    return {};
}

void Engine::Stop() { m_server->stop(); }

}  // namespace web
