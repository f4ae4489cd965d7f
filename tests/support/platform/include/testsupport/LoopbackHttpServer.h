#pragma once
// A web server of a test on a free loopback port, answering with the routes
// the test gives it, for replies the platform services stand-in never gives.
//
//   testsupport::LoopbackHttpServer refusing([](httplib::Server& s) {
//       s.Put(".*", [](const httplib::Request&, httplib::Response& res) { res.status = 500; });
//   });
//   ... requests to refusing.Base() ...
#include <httplib.h>

#include <functional>
#include <string>
#include <thread>

namespace testsupport {

class LoopbackHttpServer {
public:
    explicit LoopbackHttpServer(const std::function<void(httplib::Server&)>& routes)
    {
        routes(m_server);
        m_port = m_server.bind_to_any_port("127.0.0.1");
        m_thread = std::thread([this] { m_server.listen_after_bind(); });
    }
    ~LoopbackHttpServer()
    {
        m_server.stop();
        m_thread.join();
    }
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // "http://127.0.0.1:<port>".
    std::string Base() const { return "http://127.0.0.1:" + std::to_string(m_port); }

private:
    httplib::Server m_server;
    int m_port = 0;
    std::thread m_thread;
};

}  // namespace testsupport
