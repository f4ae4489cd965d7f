#pragma once
// The web server's workers: a thread for each connection, so a connection that
// waits (an idle or slow client, a long step) never holds up another one. A
// connection goes to an idle thread when there is one, else to a new thread;
// only at `maxThreads` do connections wait in turn. A thread that stays idle for
// `linger` ends. `shutdown` lets every connection already taken finish, then
// joins every thread.
#include <httplib.h>

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

namespace web {

class ConnectionThreads final : public httplib::TaskQueue {
public:
    ConnectionThreads(size_t maxThreads, std::chrono::milliseconds linger);
    ~ConnectionThreads() override;
    ConnectionThreads(const ConnectionThreads&) = delete;
    ConnectionThreads& operator=(const ConnectionThreads&) = delete;

    void enqueue(std::function<void()> fn) override;
    void shutdown() override;

private:
    using Threads = std::list<std::thread>;
    void Work(Threads::iterator self);
    // Joins the threads that have ended; called without the lock held.
    static void Join(Threads& ended);

    const size_t m_maxThreads;
    const std::chrono::milliseconds m_linger;
    std::mutex m_mutex;
    std::condition_variable m_work;   // a job came, or shutdown
    std::condition_variable m_ended;  // a thread ended
    std::deque<std::function<void()>> m_jobs;
    Threads m_running;  // every thread that has not ended, busy or idle
    Threads m_done;     // ended, not yet joined
    size_t m_idle = 0;
    bool m_shutdown = false;
};

}  // namespace web
