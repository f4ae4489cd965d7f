#pragma once
// Audit centres: what a handler context records its actions through, and the
// process-wide manager that keeps every centre added to it.
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class CHandlerContext;

class CAuditCenter {
public:
    virtual ~CAuditCenter() = default;
    // The service and acting user the centre audits for.
    virtual const std::string& GetService() const = 0;
    virtual const std::string& GetUserName() const = 0;
};

class CAuditCenterImpl : public CAuditCenter {
public:
    // Keeps no reference to the handler context: the centre may outlive it.
    explicit CAuditCenterImpl(CHandlerContext& context);
    // Takes the service and user of the handler context it was made on.
    void Init();
    bool IsInitialized() const { return m_initialized; }
    const std::string& GetService() const override { return m_service; }
    const std::string& GetUserName() const override { return m_userName; }

private:
    CHandlerContext* m_context;  // valid only until Init
    std::string m_service, m_userName;
    bool m_initialized = false;
};

class CAuditMgr {
public:
    static CAuditMgr& Instance();
    void AddCenter(const std::shared_ptr<CAuditCenterImpl>& center);
    size_t GetCenterCount() const;

private:
    CAuditMgr() = default;
    mutable std::mutex m_mutex;
    std::vector<std::shared_ptr<CAuditCenterImpl>> m_centers;
};
