#include "pkg/web/GuardedServer.h"

#include <netdb.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <optional>

namespace web {

namespace {

using Clock = std::chrono::steady_clock;

Clock::duration Timeout(time_t sec, time_t usec)
{
    return std::chrono::seconds(sec) + std::chrono::microseconds(usec);
}

void IpAndPort(const sockaddr_storage& addr, socklen_t len, std::string& ip, int& port)
{
    if (addr.ss_family == AF_INET) {
        port = ntohs(reinterpret_cast<const sockaddr_in&>(addr).sin_port);
    } else if (addr.ss_family == AF_INET6) {
        port = ntohs(reinterpret_cast<const sockaddr_in6&>(addr).sin6_port);
    } else {
        return;
    }
    char host[NI_MAXHOST];
    if (getnameinfo(reinterpret_cast<const sockaddr*>(&addr), len, host, sizeof(host), nullptr, 0, NI_NUMERICHOST) ==
        0) {
        ip = host;
    }
}

// One connection's socket, read through a buffer of its own (the library reads
// request lines and headers a byte at a time). While a request's headers are
// awaited, no wait for bytes goes past the deadline, and once the deadline has
// passed the connection is dropped: it reads and writes nothing more.
class ConnectionStream final : public httplib::Stream {
public:
    ConnectionStream(socket_t sock, Clock::duration readTimeout, Clock::duration writeTimeout)
        : m_sock(sock), m_readTimeout(readTimeout), m_writeTimeout(writeTimeout)
    {
    }

    // Bytes the previous request left in the buffer are dropped, as the library's
    // own loop does (it reads each request through a fresh stream).
    void AwaitRequest(Clock::time_point deadline)
    {
        m_begin = m_end = 0;
        m_deadline = deadline;
    }
    void HeadersComplete() { m_deadline.reset(); }
    bool Dropped() const { return m_dropped; }
    // Whether a request begins within `patience` (and the deadline).
    bool WaitForRequest(Clock::duration patience)
    {
        if (!WaitReadable(patience)) return false;
        m_arrived = Clock::now();
        return true;
    }
    Clock::time_point Arrived() const { return m_arrived; }

    bool is_readable() const override { return m_begin < m_end || WaitReadable(m_readTimeout); }

    bool is_writable() const override
    {
        if (m_dropped) return false;
        pollfd p{m_sock, POLLOUT, 0};
        return Poll(p, m_writeTimeout) > 0 && (p.revents & POLLOUT) != 0;
    }

    ssize_t read(char* ptr, size_t size) override
    {
        if (m_begin == m_end) {
            if (!WaitReadable(m_readTimeout)) return -1;
            // A large read goes straight to the caller, as a body's does.
            if (size >= m_buffer.size()) return Recv(ptr, size);
            ssize_t n = Recv(m_buffer.data(), m_buffer.size());
            if (n <= 0) return n;
            m_begin = 0;
            m_end = static_cast<size_t>(n);
        }
        size_t n = std::min(size, m_end - m_begin);
        std::memcpy(ptr, m_buffer.data() + m_begin, n);
        m_begin += n;
        return static_cast<ssize_t>(n);
    }

    using httplib::Stream::write;
    ssize_t write(const char* ptr, size_t size) override
    {
        if (!is_writable()) return -1;
        ssize_t n;
        do {
            n = ::send(m_sock, ptr, size, MSG_NOSIGNAL);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    void get_remote_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getpeername(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) IpAndPort(addr, len, ip, port);
    }

    void get_local_ip_and_port(std::string& ip, int& port) const override
    {
        sockaddr_storage addr{};
        socklen_t len = sizeof(addr);
        if (getsockname(m_sock, reinterpret_cast<sockaddr*>(&addr), &len) == 0) IpAndPort(addr, len, ip, port);
    }

    socket_t socket() const override { return m_sock; }

private:
    // Waits up to `limit` for bytes to read (or the peer's end or an error, which
    // the read then reports), but not past the deadline.
    bool WaitReadable(Clock::duration limit) const
    {
        if (m_dropped) return false;
        Clock::time_point until = Clock::now() + limit;
        bool deadlineFirst = m_deadline && *m_deadline <= until;
        if (deadlineFirst) until = *m_deadline;
        // Checked before polling: a client that keeps sending must not outrun it.
        pollfd p{m_sock, POLLIN, 0};
        int ready = Clock::now() < until ? Poll(p, until - Clock::now()) : 0;
        if (ready > 0) return true;
        if (ready == 0 && deadlineFirst) m_dropped = true;
        return false;
    }

    // Polls one socket; 0 when the time ran out, -1 on failure.
    static int Poll(pollfd& p, Clock::duration limit)
    {
        Clock::time_point until = Clock::now() + limit;
        for (;;) {
            auto left = std::chrono::ceil<std::chrono::milliseconds>(until - Clock::now()).count();
            int n = ::poll(&p, 1, static_cast<int>(std::clamp<long long>(left, 0, 1 << 30)));
            if (n >= 0 || errno != EINTR) return n;
        }
    }

    ssize_t Recv(char* ptr, size_t size)
    {
        ssize_t n;
        do {
            n = ::recv(m_sock, ptr, size, 0);
        } while (n < 0 && errno == EINTR);
        return n;
    }

    socket_t m_sock;
    Clock::duration m_readTimeout;
    Clock::duration m_writeTimeout;
    std::array<char, 4096> m_buffer{};
    size_t m_begin = 0;
    size_t m_end = 0;
    std::optional<Clock::time_point> m_deadline;
    mutable bool m_dropped = false;
    Clock::time_point m_arrived;
};

thread_local ConnectionStream* t_connection = nullptr;

}  // namespace

void GuardedServer::HeadersComplete()
{
    if (t_connection) t_connection->HeadersComplete();
}

std::chrono::steady_clock::time_point GuardedServer::RequestArrived()
{
    return t_connection ? t_connection->Arrived() : Clock::now();
}

bool GuardedServer::Listen(const std::string& host, int port)
{
    if (!bind_to_port(host, port)) return false;
    // The library listens with a backlog of 5; listening again only deepens it.
    ::listen(svr_sock_, SOMAXCONN);
    return listen_after_bind();
}

bool GuardedServer::process_and_close_socket(socket_t sock)
{
    ConnectionStream strm(sock, Timeout(read_timeout_sec_, read_timeout_usec_),
                          Timeout(write_timeout_sec_, write_timeout_usec_));
    t_connection = &strm;
    bool ok = false;
    for (size_t left = keep_alive_max_count_; left > 0 && svr_sock_ != INVALID_SOCKET; --left) {
        strm.AwaitRequest(Clock::now() + m_headerTimeout);
        if (!strm.WaitForRequest(std::chrono::seconds(keep_alive_timeout_sec_))) break;
        bool closeAsked = false;
        ok = process_request(strm, left == 1, closeAsked, nullptr);
        if (!ok || closeAsked || strm.Dropped()) break;
    }
    t_connection = nullptr;
    ::shutdown(sock, SHUT_RDWR);
    ::close(sock);
    return ok;
}

}  // namespace web
