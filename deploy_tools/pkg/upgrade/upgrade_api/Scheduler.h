#pragma once
// The process-wide single-run guard of the steps that must not overlap: an
// action runs while its flag is set. An action's entry stays once made; only
// its flag changes.
#include <mutex>
#include <string>
#include <unordered_map>

namespace upgrade_api {

class Scheduler {
public:
    // False when the action runs already; otherwise marks it running.
    bool Register(const std::string& action);
    void UnRegister(const std::string& action);

private:
    std::mutex m_mutex;
    std::unordered_map<std::string, bool> m_running;
};

Scheduler& scheduler();

// Holds an action registered for the life of the object (on every way out).
class SchedulerGuard {
public:
    SchedulerGuard(Scheduler& s, std::string action) : m_scheduler(s), m_action(std::move(action)) {}
    ~SchedulerGuard() { m_scheduler.UnRegister(m_action); }
    SchedulerGuard(const SchedulerGuard&) = delete;
    SchedulerGuard& operator=(const SchedulerGuard&) = delete;

private:
    Scheduler& m_scheduler;
    std::string m_action;
};

}  // namespace upgrade_api
