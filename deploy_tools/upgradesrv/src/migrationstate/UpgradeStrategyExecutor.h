#pragma once
// Runs one strategy step: builds the step's whole strategy list, runs each
// strategy's Invoke in configuration order, keeps the last non-empty strategy
// result under the step name in the caller's result object, and logs the run
// time of each strategy and of the step ("tickmsg").
#include <memory>
#include <string>

class CJsonObject;
class CHandlerContext;
class CMigrationState;

class CUpgradeStrategyExecutor {
public:
    // Catches nothing: a failing strategy ends the step, the ones after it do
    // not run, and the exception passes on unchanged.
    static void Execute(const std::string& strategyName, CHandlerContext& handlerContext,
                        CMigrationState& migrationState, std::shared_ptr<CJsonObject>& result);
};
