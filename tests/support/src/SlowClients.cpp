/*
 * Holds a set of TCP connections to a loopback port open for as long as possible, as clients that
 * never finish their request, and measures how long the server lets each one live. The constructor
 * opens every connection and then starts a background thread that runs Trickle. Every interval,
 * Trickle sends each live connection one more byte of a header line that never ends. It also
 * watches for connections the server closes and records each one's lifetime under a mutex; Ended
 * and WaitEnded read those lifetimes. The destructor signals the eventfd to stop the thread, then
 * closes what is left.
 */
#include "testsupport/SlowClients.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <string>

namespace testsupport {

namespace {

using Clock = std::chrono::steady_clock;

const std::string kRequestLine = "GET /api/upgrade/version HTTP/1.1\r\n";

// The next byte of a header line that never ends.
char HeaderByte(size_t sent)
{
    static const std::string name = "X-Slow: ";
    // Spells out the header name first, then repeats 'a' forever: sent 0 gives 'X', sent 8 and
    // beyond give 'a'.
    return sent < name.size() ? name[sent] : 'a';
}

bool SendAll(int fd, const std::string& text)
{
    // MSG_NOSIGNAL turns a send to a closed peer into an error instead of a SIGPIPE; a partial
    // send also counts as failure.
    return send(fd, text.data(), text.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(text.size());
}

}  // namespace

SlowClients::SlowClients(int port, Options options) : m_port(port), m_options(options)
{
    m_wake = eventfd(0, EFD_CLOEXEC);
    if (m_wake < 0) throw std::runtime_error("eventfd failed");
    try {
        for (int i = 0; i < m_options.count; ++i) m_conns.push_back(Open());
    } catch (...) {
        for (Conn& c : m_conns) close(c.fd);
        close(m_wake);
        throw;
    }
    // The thread starts only after m_conns is complete, so Trickle never sees the vector grow
    // under it.
    m_thread = std::thread([this] { Trickle(); });
}

SlowClients::~SlowClients()
{
    uint64_t one = 1;
    // Makes the eventfd readable so Trickle's poll wakes and returns; if the write failed, join
    // would block forever.
    if (write(m_wake, &one, sizeof(one)) != sizeof(one)) std::terminate();
    m_thread.join();
    for (Conn& c : m_conns) {
        // Connections that Trickle ended without reconnecting hold -1.
        if (c.fd >= 0) close(c.fd);
    }
    close(m_wake);
}

SlowClients::Conn SlowClients::Open() const
{
    Conn c;
    // Taken before the server can see the connection, so no span reads short.
    c.opened = Clock::now();
    c.fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (c.fd < 0) throw std::runtime_error("socket failed: " + std::to_string(errno));
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(static_cast<uint16_t>(m_port));
    if (connect(c.fd, reinterpret_cast<sockaddr*>(&a), sizeof(a)) != 0 ||
        (!m_options.idle && !SendAll(c.fd, kRequestLine))) {
        int err = errno;
        close(c.fd);
        throw std::runtime_error("cannot open a slow connection: " + std::to_string(err));
    }
    return c;
}

std::vector<std::chrono::milliseconds> SlowClients::Ended() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_ended;
}

bool SlowClients::WaitEnded(size_t n, std::chrono::milliseconds patience) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, patience, [&] { return m_ended.size() >= n; });
}

void SlowClients::Trickle()
{
    auto nextByte = Clock::now() + m_options.interval;
    std::vector<pollfd> polled;
    for (;;) {
        polled.assign(1, pollfd{m_wake, POLLIN, 0});
        for (const Conn& c : m_conns) polled.push_back(pollfd{c.fd, POLLIN, 0});
        // Milliseconds until the next byte is due; a negative value is clamped to zero so poll
        // returns at once.
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(nextByte - Clock::now()).count();
        int ready = poll(polled.data(), polled.size(), static_cast<int>(std::max<long long>(left, 0)));
        if (ready < 0 && errno != EINTR) return;
        // Slot 0 is the eventfd, so any event there means the destructor asked the thread to stop.
        if (polled[0].revents != 0) return;

        // A connection the server ended reads as the end of the stream or a reset;
        // anything it sent before is dropped.
        auto end = [this](Conn& c) {
            close(c.fd);
            c.fd = -1;
            {
                std::lock_guard<std::mutex> lock(m_mutex);
                m_ended.push_back(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - c.opened));
            }
            m_changed.notify_all();
            if (m_options.reconnect) c = Open();
        };
        for (size_t i = 0; i < m_conns.size(); ++i) {
            Conn& c = m_conns[i];
            // The poll slot is i + 1 because slot 0 holds the eventfd.
            if (c.fd < 0 || polled[i + 1].revents == 0) continue;
            char buf[4096];
            ssize_t n = recv(c.fd, buf, sizeof(buf), MSG_DONTWAIT);
            // EAGAIN or EINTR only means no data right now; zero or any other error means the
            // server ended the connection.
            if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) end(c);
        }
        // poll woke early for incoming data, so wait out the rest of the interval before sending.
        if (Clock::now() < nextByte) continue;
        // Stepping from the previous deadline rather than from now keeps the bytes on a fixed
        // schedule.
        nextByte += m_options.interval;
        if (m_options.idle) continue;
        for (Conn& c : m_conns) {
            if (c.fd < 0) continue;
            if (SendAll(c.fd, std::string(1, HeaderByte(c.sent)))) {
                ++c.sent;
            } else {
                end(c);
            }
        }
    }
}

}  // namespace testsupport
