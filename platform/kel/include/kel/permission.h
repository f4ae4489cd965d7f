#pragma once
// Permission centres: the acting user whose rights a handler context checks.
#include <memory>
#include <string>

class CHandlerContext;
class CEntity;

class CAuthCenter {
public:
    virtual ~CAuthCenter() = default;
    virtual std::shared_ptr<CEntity> GetUser() const = 0;
};

class CCslAuthCenterImpl : public CAuthCenter {
public:
    CCslAuthCenterImpl(CHandlerContext& context, const std::shared_ptr<CEntity>& user);
    std::shared_ptr<CEntity> GetUser() const override { return m_user; }

private:
    std::shared_ptr<CEntity> m_user;
};
