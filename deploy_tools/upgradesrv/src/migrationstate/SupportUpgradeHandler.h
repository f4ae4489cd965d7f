#pragma once
// Base of the helpers that work for a strategy inside one Invoke (data
// migrators, template readers and writers, rule migrators, ...). It refers to
// the handler context and the migration state of the running step and must not
// outlive them.

class CHandlerContext;
class CMigrationState;

class CSupportUpgradeHandler {
public:
    CSupportUpgradeHandler(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CSupportUpgradeHandler(const CSupportUpgradeHandler& other);
    CSupportUpgradeHandler& operator=(const CSupportUpgradeHandler&) = delete;
    virtual ~CSupportUpgradeHandler();

protected:
    CHandlerContext& GetHandlerContext() const { return m_handlerContext; }
    CMigrationState& GetMigrationState() const { return m_migrationState; }

private:
    CHandlerContext& m_handlerContext;
    CMigrationState& m_migrationState;
};
