#pragma once
// Prepares one strategy step for the strategy runner: fills the step's
// migration state from the upgrade-context JSON and sets up the platform's
// handler context (service, acting user restored from the target database,
// language, empty snapshot and vault, permission and audit centres).

class CJsonObject;
class CHandlerContext;
class CMigrationState;

class CMigrationStateFactory {
public:
    // Throws on failure; a missing acting user fails with 0xA4C00114 before
    // the permission and audit centres are set.
    static void InitializeContext(const CJsonObject& context, CHandlerContext& handlerContext,
                                  CMigrationState& migrationState);

private:
    static void InitializeHandleContext(const CMigrationState& migrationState, CHandlerContext& handlerContext);
};
