#pragma once
// The web engine's HTTP server: cpp-httplib's, guarded against clients that hold
// connections open.
//
// Each request's line and headers must arrive by a deadline, counted from when
// the connection is ready for the request (accepted, or its previous reply sent);
// a request whose headers are not all in by then is dropped unanswered together
// with its connection, so a client that trickles its header holds a worker no
// longer than that. Once the headers are in (HeadersComplete, called on the
// connection's thread before any of the body is read), the body and the handler
// take what they need: each read is bounded only by the read timeout, as before.
// Keep-alive, read and write timeouts and the request handling stay the library's.
//
// The queue of connections not yet accepted is as deep as the system allows, so a
// burst of connections does not turn others away to wait for a resend.
#include <httplib.h>

#include <chrono>
#include <string>

namespace web {

class GuardedServer : public httplib::Server {
public:
    void SetHeaderTimeout(std::chrono::milliseconds timeout) { m_headerTimeout = timeout; }
    // Lifts the deadline of the request the calling thread's connection is reading.
    static void HeadersComplete();
    // When the first byte of that request arrived (now, on a thread that serves no connection).
    static std::chrono::steady_clock::time_point RequestArrived();
    // Serves on the address until the server fails or stops; false when it cannot
    // listen there.
    bool Listen(const std::string& host, int port);

private:
    // The library keeps its own connection loop private; this one hands each
    // request to the library's request processing over a stream that keeps the
    // deadline.
    bool process_and_close_socket(socket_t sock) override;

    std::chrono::milliseconds m_headerTimeout{5000};
};

}  // namespace web
