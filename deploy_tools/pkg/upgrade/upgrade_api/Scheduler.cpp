/*
 * Keeps a running flag per action name under one mutex, so a Register and UnRegister on different
 * threads cannot interleave.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Scheduler.h"

namespace upgrade_api {

bool Scheduler::Register(const std::string& action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // operator[] inserts false for an action seen for the first time, so a new action counts as
    // not running.
    bool& running = m_running[action];
    if (running) return false;
    running = true;
    return true;
}

void Scheduler::UnRegister(const std::string& action)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_running[action] = false;
}

Scheduler& scheduler()
{
    static Scheduler instance;
    return instance;
}

}  // namespace upgrade_api
