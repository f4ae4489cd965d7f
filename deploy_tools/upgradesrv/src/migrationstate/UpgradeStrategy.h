#pragma once
// Base class of every strategy: one unit of migration work that a strategy
// step runs. Plug-in libraries derive their strategies from it, register them
// by name and hand out new objects through their export
// "CreateReflectionClassObject".
#include <memory>
#include <string>

#include "kel/reflection.h"

class CJsonObject;
class CHandlerContext;
class CMigrationState;

class CUpgradeStrategy : public CEnableReflection {
public:
    CUpgradeStrategy();
    CUpgradeStrategy(const CUpgradeStrategy& other);
    CUpgradeStrategy& operator=(const CUpgradeStrategy& other);
    virtual ~CUpgradeStrategy();

    // The strategy's work, run once per step by the executor.
    virtual void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) = 0;

    std::string GetPackageName();
    std::string GetClassName();
    void SetPackageName(const std::string& packageName);
    void SetClassName(const std::string& className);

    // The "parameters" object of the strategy's configuration entry (shared, not copied).
    std::shared_ptr<CJsonObject> GetParameter();
    void SetParameter(const std::shared_ptr<CJsonObject>& parameter);
    // What the strategy hands back to the caller of the step (shared, not copied).
    std::shared_ptr<CJsonObject> GetResult();
    void SetResult(const std::shared_ptr<CJsonObject>& result);

private:
    std::shared_ptr<CJsonObject> m_parameter;
    std::shared_ptr<CJsonObject> m_result;
    std::string m_packageName;
    std::string m_className;
};

// The export every plug-in library offers without name decoration: the class
// name in (matched without regard to letter case), a new strategy that the
// caller owns out, or null for a name the library does not know.
extern "C" {
typedef CUpgradeStrategy* (*CreateReflectionClassObjectFunc)(const std::string& className);
}
inline constexpr const char* kCreateReflectionClassObjectExport = "CreateReflectionClassObject";
