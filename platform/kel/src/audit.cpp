/*
 * Audit centres copy the service name and the user's name from a request's handler context during
 * Init, then drop the context pointer so the centre can outlive the request. The process-wide
 * manager singleton collects centres under a mutex and ignores null ones.
 */
#include "kel/audit.h"

#include "kel/context.h"
#include "kel/entity.h"

CAuditCenterImpl::CAuditCenterImpl(CHandlerContext& context) : m_context(&context) {}

void CAuditCenterImpl::Init()
{
    if (m_context != nullptr) {
        m_service = m_context->GetService();
        if (std::shared_ptr<CEntity> user = m_context->GetUser()) m_userName = user->GetStringValue("name");
    }
    m_context = nullptr;  // the centre outlives the request it was made for
    m_initialized = true;
}

CAuditMgr& CAuditMgr::Instance()
{
    static CAuditMgr instance;
    return instance;
}

void CAuditMgr::AddCenter(const std::shared_ptr<CAuditCenterImpl>& center)
{
    if (!center) return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_centers.push_back(center);
}

size_t CAuditMgr::GetCenterCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_centers.size();
}
