#pragma once
// Connections to a loopback server that behave as a slow or hostile client does:
// each sends a request line and then one header byte per interval without ever
// ending its headers, or (idle) sends nothing at all. A thread of its own keeps
// them trickling and notes when the server ends one (end of stream or reset);
// with `reconnect`, an ended connection is opened again at once, so the pressure
// on the server stays the same.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace testsupport {

class SlowClients {
public:
    struct Options {
        int count = 200;
        std::chrono::milliseconds interval{2000};
        bool idle = false;  // no request line, no byte at all
        bool reconnect = false;
    };
    // Opens every connection before it returns; throws when one cannot be opened.
    SlowClients(int port, Options options);
    ~SlowClients();
    SlowClients(const SlowClients&) = delete;
    SlowClients& operator=(const SlowClients&) = delete;

    // How long each connection the server ended had been open, in the order seen.
    std::vector<std::chrono::milliseconds> Ended() const;
    // Waits until the server has ended `n` connections, up to `patience`.
    bool WaitEnded(size_t n, std::chrono::milliseconds patience) const;

private:
    struct Conn {
        int fd = -1;
        std::chrono::steady_clock::time_point opened;
        size_t sent = 0;  // header bytes so far
    };
    Conn Open() const;
    void Trickle();

    int m_port;
    Options m_options;
    std::vector<Conn> m_conns;  // owned by the thread once it runs
    int m_wake = -1;            // eventfd that ends the thread
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::vector<std::chrono::milliseconds> m_ended;
    std::thread m_thread;
};

}  // namespace testsupport
