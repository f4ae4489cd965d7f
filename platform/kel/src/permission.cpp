#include "kel/permission.h"

CCslAuthCenterImpl::CCslAuthCenterImpl(CHandlerContext&, const std::shared_ptr<CEntity>& user) : m_user(user) {}
