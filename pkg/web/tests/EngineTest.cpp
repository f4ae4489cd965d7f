#include "pkg/web/Context.h"
#include "pkg/web/Engine.h"
#include "pkg/web/tests/FormPost.h"
#include "pkg/web/tests/Serving.h"

#include <arpa/inet.h>
#include <cerrno>
#include <gtest/gtest.h>
#include <httplib.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <future>
#include <mutex>
#include <stdexcept>
#include <thread>

using errorhandler::Error;
using webtest::Serving;

TEST(WebEngine, RoutesGroupsMiddlewaresAndRecovery)
{
    web::SetMode(web::Mode::Release);
    web::Engine engine;
    web::RouteGroup api = engine.Group("/api/upgrade");
    EXPECT_EQ(api.FullPath("version"), "/api/upgrade/version");
    EXPECT_EQ(api.FullPath("/func/check_rt"), "/api/upgrade/func/check_rt");
    api.GET("version", [](web::Context& c) { c.JSONText(200, "{\"v\":1}"); });
    api.POST("func/fail", [](web::Context&) { throw std::runtime_error("handler fault"); });
    engine.Use([](web::Context& c) {
        if (c.Path() != "/mw") return false;
        c.Data(200, "text/plain", "middleware");
        return true;
    });
    engine.NoRoute([](web::Context& c) { c.Data(200, "text/plain; charset=utf-8", "no route " + c.Method()); });

    Serving s(engine);
    ASSERT_TRUE(s.ready);
    httplib::Client cli("127.0.0.1", s.port);
    EXPECT_EQ(cli.Get("/api/upgrade/version")->body, "{\"v\":1}");
    auto head = cli.Head("/api/upgrade/version");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->status, 200);
    EXPECT_EQ(head->body, "");
    EXPECT_EQ(cli.Get("/mw")->body, "middleware");
    // A wrong method or a near path is no route.
    EXPECT_EQ(cli.Post("/api/upgrade/version", "", "application/json")->body, "no route POST");
    EXPECT_EQ(cli.Get("/api/upgrade/version/")->body, "no route GET");
    EXPECT_EQ(cli.Delete("/x")->body, "no route DELETE");
    // A handler that fails answers 500 without a body; serving goes on.
    auto fault = cli.Post("/api/upgrade/func/fail", "", "application/json");
    ASSERT_TRUE(fault);
    EXPECT_EQ(fault->status, 500);
    EXPECT_EQ(fault->body, "");
    EXPECT_EQ(cli.Get("/api/upgrade/version")->status, 200);
}

TEST(WebEngine, APortInUseMakesServingFail)
{
    web::Engine first;
    Serving s(first);
    ASSERT_TRUE(s.ready);
    web::Engine second;
    std::promise<errorhandler::Error> done;
    auto ended = done.get_future();
    std::thread t([&] { done.set_value(second.Run(s.port)); });
    bool failed = ended.wait_for(std::chrono::seconds(20)) == std::future_status::ready;
    if (!failed) second.Stop();  // it served on a taken port
    t.join();
    EXPECT_TRUE(failed);
    EXPECT_TRUE(ended.get());
}

namespace {

// What a form handler received.
struct FormSeen {
    std::mutex mutex;
    std::vector<std::string> parts;  // name/filename of every part
    std::string data;                // content of the wanted parts
    std::string body;                // Body() as the handler saw it
    std::string error;               // of ReadForm
    int calls = 0;
};

// An engine with a 1 KiB body limit and three routes, served, and one client
// whose connection is kept for every request (a refused or unread body must
// leave it usable).
struct BodyRoutes {
    web::Engine engine;
    FormSeen seen;
    std::atomic<int> echoed{0};
    std::unique_ptr<Serving> serving;
    std::unique_ptr<httplib::Client> cli;

    BodyRoutes()
    {
        web::SetMode(web::Mode::Release);
        engine.SetBodyLimit(1024);
        engine.Handle("PUT", "/echo", [this](web::Context& c) {
            ++echoed;
            c.Data(200, "text/plain", std::to_string(c.Body().size()) + ":" + c.Body().substr(0, 8));
        });
        // Takes the parts named "file" and no more than 200 000 bytes of them.
        engine.Handle("POST", "/form", [this](web::Context& c) {
            std::lock_guard<std::mutex> lock(seen.mutex);
            ++seen.calls;
            seen.body = c.Body();
            Error e = c.ReadForm(
                [&](const web::FormPart& p) {
                    seen.parts.push_back(p.name + "/" + p.filename);
                    return p.name == "file";
                },
                [&](std::string_view piece) {
                    seen.data.append(piece);
                    return seen.data.size() < 200000;
                });
            seen.error = e.Text();
            Error again = c.ReadForm([](const web::FormPart&) { return true; }, [](std::string_view) { return true; });
            c.Data(e ? 400 : 200, "text/plain", again.Text());
        });
        engine.Handle("POST", "/ignore", [](web::Context& c) { c.Data(200, "text/plain", "ignored"); });
        serving = std::make_unique<Serving>(engine);
        cli = std::make_unique<httplib::Client>("127.0.0.1", serving->port);
        cli->set_keep_alive(true);
    }
};

// What came back for a request sent as written: everything until the server
// ended the connection (closed) or went quiet.
struct Exchanged {
    std::string reply;
    bool closed = false;
};

Exchanged Exchange(int port, const std::string& request, int family = AF_INET)
{
    int fd = socket(family, SOCK_STREAM, 0);
    sockaddr_storage a{};
    socklen_t len = 0;
    if (family == AF_INET6) {
        auto* a6 = reinterpret_cast<sockaddr_in6*>(&a);
        a6->sin6_family = AF_INET6;
        a6->sin6_addr = in6addr_loopback;
        a6->sin6_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in6);
    } else {
        auto* a4 = reinterpret_cast<sockaddr_in*>(&a);
        a4->sin_family = AF_INET;
        a4->sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        a4->sin_port = htons(static_cast<uint16_t>(port));
        len = sizeof(sockaddr_in);
    }
    timeval patience{30, 0};  // a hang fails the test instead of stalling it
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof(patience));
    Exchanged out;
    if (connect(fd, reinterpret_cast<sockaddr*>(&a), len) == 0 &&
        send(fd, request.data(), request.size(), 0) == static_cast<ssize_t>(request.size())) {
        char buf[4096];
        ssize_t n = 0;
        while ((n = recv(fd, buf, sizeof(buf), 0)) > 0) out.reply.append(buf, static_cast<size_t>(n));
        out.closed = n == 0 || errno == ECONNRESET;
    }
    close(fd);
    return out;
}

size_t Count(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

std::string Letters(size_t n)
{
    std::string s(n, 'a');
    for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>('a' + i % 26);
    return s;
}

}  // namespace

TEST(WebEngine, BodiesAreReadWithinTheLimitAndLargerOnesAnswered413)
{
    BodyRoutes s;
    ASSERT_TRUE(s.serving->ready);
    httplib::Client& cli = *s.cli;
    std::atomic<int>& echoed = s.echoed;

    struct Case {
        const char* what;
        size_t size;
        bool chunked;  // sent without a length
        int status;
    };
    const Case cases[] = {
        {"at the limit", 1024, false, 200},
        {"one byte more", 1025, false, 413},
        {"much more", 5 * 1024 * 1024, false, 413},
        {"chunked, at the limit", 1024, true, 200},
        {"chunked, more", 300 * 1024, true, 413},
        {"empty", 0, false, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string body = Letters(c.size);
        int before = echoed;
        auto chunks = [&](size_t offset, httplib::DataSink& sink) {
            if (offset >= body.size()) {
                sink.done();
                return true;
            }
            return sink.write(body.data() + offset, std::min<size_t>(1000, body.size() - offset));
        };
        httplib::Result r = c.chunked ? cli.Put("/echo", chunks, "application/json") : cli.Put("/echo", body, "application/json");
        ASSERT_TRUE(r) << httplib::to_string(r.error());
        EXPECT_EQ(r->status, c.status);
        if (c.status == 200) {
            EXPECT_EQ(r->body, std::to_string(c.size) + ":" + body.substr(0, 8));
            EXPECT_EQ(echoed, before + 1);
        } else {
            EXPECT_EQ(r->body, "{\"error\":\"http: request body too large\"}");
            EXPECT_EQ(r->get_header_value("Content-Type"), "application/json; charset=utf-8");
            EXPECT_EQ(echoed, before) << "no handler runs for a refused body";
        }
    }

    // Neither a length nor a transfer coding: no body, and none is waited for.
    std::string reply = Exchange(s.serving->port, "PUT /echo HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n").reply;
    ASSERT_GE(reply.size(), 6u);
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 6), "\r\n\r\n0:") << reply;
    reply = Exchange(s.serving->port, "POST /ignore HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n").reply;
    EXPECT_EQ(reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << reply;
    EXPECT_EQ(reply.substr(reply.size() - 7), "ignored") << reply;
}

TEST(WebEngine, FormsAreStreamedToTheHandlerWhateverTheirSize)
{
    BodyRoutes s;
    ASSERT_TRUE(s.serving->ready);
    httplib::Client& cli = *s.cli;
    FormSeen& seen = s.seen;

    // Far beyond the body limit; the handler takes the file part and no field.
    std::string content = Letters(150000);
    httplib::MultipartFormDataItems items = {{"field", "value", "", ""}, {"file", content, "a.zip", "application/zip"}};
    auto r = cli.Post("/form", items);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->body, "http: the request body was read already");
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.parts, (std::vector<std::string>{"field/", "file/a.zip"}));
        EXPECT_EQ(seen.data, content);
        EXPECT_EQ(seen.body, "");
        EXPECT_EQ(seen.error, "");
        seen.parts.clear();
        seen.data.clear();
    }

    // A handler that takes no more than it wants: the rest is dropped, the reply stands.
    webtest::FileUpload big{"file", "big.zip", 3 * 1024 * 1024, [](uint64_t off, char* out, size_t n) {
                                for (size_t i = 0; i < n; ++i) out[i] = static_cast<char>('a' + (off + i) % 26);
                            }};
    r = webtest::PostFile(cli, "/form", big);
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_GE(seen.data.size(), 200000u);
        EXPECT_LT(seen.data.size(), 1024u * 1024u);
        EXPECT_EQ(seen.data.substr(0, 26), Letters(26));
        seen.data.clear();
    }

    // A form no handler reads, and a form to a route that reads a body: both
    // are read to their end and dropped, and the connection goes on.
    EXPECT_EQ(webtest::PostFile(cli, "/ignore", big)->body, "ignored");
    auto echo = cli.Put("/echo", items);
    ASSERT_TRUE(echo);
    EXPECT_EQ(echo->body, "0:");
    EXPECT_EQ(cli.Put("/echo", "{}", "application/json")->body, "2:{}");

    // A body that is no form, and a form cut off midway.
    auto plain = cli.Post("/form", "{}", "application/json");
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->status, 400);
    {
        std::lock_guard<std::mutex> lock(seen.mutex);
        EXPECT_EQ(seen.error, "http: request Content-Type isn't multipart/form-data");
    }
    webtest::FileUpload cut = big;
    cut.cutAt = 1024 * 1024;
    httplib::Client other("127.0.0.1", s.serving->port);
    EXPECT_FALSE(webtest::PostFile(other, "/form", cut));
    for (int i = 0; i < 200; ++i) {
        std::lock_guard<std::mutex> lock(seen.mutex);
        if (seen.calls == 4) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::lock_guard<std::mutex> lock(seen.mutex);
    EXPECT_EQ(seen.calls, 4);
    EXPECT_EQ(seen.error, "http: the multipart form was not received whole");
}

TEST(WebEngine, AMethodNoRouteTableKnowsIsAnUnmatchedRequest)
{
    web::SetMode(web::Mode::Release);
    web::Engine engine;
    engine.Handle("GET", "/api/upgrade/version", [](web::Context& c) { c.JSONText(200, "{}"); });
    engine.Use([](web::Context& c) {
        if (c.Path() != "/mw") return false;
        c.Data(200, "text/plain", "middleware " + c.Method());
        return true;
    });
    engine.NoRoute([](web::Context& c) {
        if (c.Path() == "/fail") throw std::runtime_error("handler fault");
        c.Data(200, "text/plain; charset=utf-8", "404 Not Found");
    });
    Serving s(engine);
    ASSERT_TRUE(s.ready);

    struct Case {
        const char* request;
        const char* body;
    } cases[] = {
        // Methods the HTTP library does not know, then ones it knows but no route takes.
        {"FOO /api/upgrade/version HTTP/1.1\r\nHost: t\r\n\r\n", "404 Not Found"},
        {"PROPFIND /api/upgrade/version HTTP/1.1\r\nHost: t\r\nContent-Length: 5\r\n\r\nabcde", "404 Not Found"},
        {"TRACE /api/upgrade/version HTTP/1.1\r\nHost: t\r\n\r\n", "404 Not Found"},
        {"CONNECT 127.0.0.1:1 HTTP/1.1\r\nHost: t\r\n\r\n", "404 Not Found"},
        // The path as the other requests have it: decoded, without the query.
        {"MKCOL /m%77?x=1 HTTP/1.0\r\n\r\n", "middleware MKCOL"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.request);
        Exchanged got = Exchange(s.port, c.request);
        EXPECT_EQ(got.reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got.reply;
        ASSERT_GE(got.reply.size(), std::string(c.body).size());
        EXPECT_EQ(got.reply.substr(got.reply.size() - std::string(c.body).size()), c.body) << got.reply;
        // One reply; what followed the request line was not taken for requests,
        // and the connection ended with the reply.
        EXPECT_EQ(Count(got.reply, "HTTP/1.1 "), 1u) << got.reply;
        EXPECT_NE(got.reply.find("Connection: close\r\n"), std::string::npos) << got.reply;
        EXPECT_TRUE(got.closed);
    }
    // A handler that fails answers 500 without a body; serving goes on.
    Exchanged fault = Exchange(s.port, "FOO /fail HTTP/1.1\r\nHost: t\r\n\r\n");
    EXPECT_EQ(fault.reply.rfind("HTTP/1.1 500 ", 0), 0u) << fault.reply;
    EXPECT_EQ(fault.reply.substr(fault.reply.size() - 4), "\r\n\r\n") << fault.reply;
    EXPECT_TRUE(fault.closed);
    // A request line that is no request still gets the library's 400, once: the
    // empty line after it is no request of its own.
    Exchanged garbage = Exchange(s.port, "GARBAGE\r\n\r\n");
    EXPECT_EQ(garbage.reply.rfind("HTTP/1.1 400 ", 0), 0u) << garbage.reply;
    EXPECT_EQ(Count(garbage.reply, "HTTP/1.1 "), 1u) << garbage.reply;
    httplib::Client cli("127.0.0.1", s.port);
    EXPECT_EQ(cli.Get("/api/upgrade/version")->body, "{}");
}

TEST(WebEngine, ServesIPv6AndIPv4ClientsOnOnePort)
{
    int probe = socket(AF_INET6, SOCK_STREAM, 0);
    sockaddr_in6 lo{};
    lo.sin6_family = AF_INET6;
    lo.sin6_addr = in6addr_loopback;
    bool ipv6 = probe >= 0 && bind(probe, reinterpret_cast<sockaddr*>(&lo), sizeof(lo)) == 0;
    if (probe >= 0) close(probe);
    if (!ipv6) GTEST_SKIP() << "this machine has no IPv6 loopback";

    web::Engine engine;
    engine.Handle("GET", "/ping", [](web::Context& c) { c.Data(200, "text/plain", "pong"); });
    Serving s(engine);
    ASSERT_TRUE(s.ready);
    for (int family : {AF_INET6, AF_INET}) {
        SCOPED_TRACE(family == AF_INET6 ? "IPv6" : "IPv4");
        Exchanged got = Exchange(s.port, "GET /ping HTTP/1.1\r\nHost: t\r\nConnection: close\r\n\r\n", family);
        EXPECT_EQ(got.reply.rfind("HTTP/1.1 200 OK\r\n", 0), 0u) << got.reply;
        EXPECT_EQ(got.reply.substr(got.reply.size() - 4), "pong");
    }
}
