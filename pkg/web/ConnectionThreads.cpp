#include "pkg/web/ConnectionThreads.h"

#include <system_error>
#include <utility>

namespace web {

ConnectionThreads::ConnectionThreads(size_t maxThreads, std::chrono::milliseconds linger)
    : m_maxThreads(maxThreads > 0 ? maxThreads : 1), m_linger(linger)
{
}

ConnectionThreads::~ConnectionThreads() { shutdown(); }

void ConnectionThreads::enqueue(std::function<void()> fn)
{
    Threads done;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        done.splice(done.end(), m_done);
        m_jobs.push_back(std::move(fn));
        // Each idle thread takes one job when it wakes.
        if (m_jobs.size() <= m_idle) {
            m_work.notify_one();
        } else if (m_running.size() < m_maxThreads) {
            // Started under the lock: the thread's first step takes it, so it
            // finds its own entry filled in.
            auto self = m_running.emplace(m_running.end());
            try {
                *self = std::thread([this, self] { Work(self); });
            } catch (const std::system_error&) {
                // No thread to be had now: the job waits for one that is running
                // or for the next connection's.
                m_running.erase(self);
            }
        }
    }
    Join(done);
}

void ConnectionThreads::shutdown()
{
    Threads done;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_shutdown = true;
        m_work.notify_all();
        m_ended.wait(lock, [this] { return m_running.empty(); });
        done.splice(done.end(), m_done);
    }
    Join(done);
}

void ConnectionThreads::Work(Threads::iterator self)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    for (;;) {
        ++m_idle;
        m_work.wait_for(lock, m_linger, [this] { return !m_jobs.empty() || m_shutdown; });
        --m_idle;
        // Lingered out, or shut down with nothing left to do.
        if (m_jobs.empty()) break;
        std::function<void()> job = std::move(m_jobs.front());
        m_jobs.pop_front();
        lock.unlock();
        job();
        job = nullptr;  // what the job holds goes before the thread waits again
        lock.lock();
    }
    m_done.splice(m_done.end(), m_running, self);
    m_ended.notify_all();
}

void ConnectionThreads::Join(Threads& ended)
{
    for (std::thread& t : ended) t.join();
}

}  // namespace web
