/*
 * Runs one strategy step. The factory builds every strategy before the first Invoke; then each
 * strategy runs in list order, and any non-empty result replaces the step's member in the caller's
 * result. One timing record is logged per strategy, plus one for the whole step.
 */
#include "UpgradeStrategyExecutor.h"

#include "UpgradeStrategy.h"
#include "UpgradeStrategyFactory.h"

#include "kel/date.h"
#include "kel/json.h"
#include "kel/log.h"

void CUpgradeStrategyExecutor::Execute(const std::string& strategyName, CHandlerContext& handlerContext,
                                       CMigrationState& migrationState, std::shared_ptr<CJsonObject>& result)
{
    CDateTimeInterval stepTimer;
    CUpgradeStrategyFactory factory;
    // A failure here throws before any strategy has run and before the result pointer is touched.
    std::vector<std::shared_ptr<CUpgradeStrategy>> strategies = factory.CreateStrategy(migrationState, strategyName);
    // An existing result object is kept with its other members; only an empty pointer gets a new
    // empty object.
    if (!result) result = std::make_shared<CJsonObject>();

    // Restarted at the end of each pass, so each record measures one pass of the loop, not the
    // time since the step began.
    CDateTimeInterval strategyTimer;
    for (const std::shared_ptr<CUpgradeStrategy>& strategy : strategies) {
        strategy->Invoke(handlerContext, migrationState);
        // A strategy without a result leaves the earlier one in place, so the last non-empty
        // result wins; the executor test shows an old member "COLLECT" giving way to "Collect".
        if (std::shared_ptr<CJsonObject> strategyResult = strategy->GetResult())
            ReplaceJsonMember(*result, strategyName, *strategyResult);
        const int64_t seconds = strategyTimer.GetSeconds();
        CLog::Print(__FILE__, __LINE__, "CUpgradeStrategyExecutor::Execute", "tickmsg", KELLogLevel::Error,
                    "Strategy<" + strategyName + "> package<" + strategy->GetPackageName() + "> class<" +
                        strategy->GetClassName() + "> execute time(second): " + std::to_string(seconds));
        strategyTimer.Start();
    }
    CLog::Print(__FILE__, __LINE__, "CUpgradeStrategyExecutor::Execute", "tickmsg", KELLogLevel::Error,
                "Strategy<" + strategyName + "> execute time(second):" + std::to_string(stepTimer.GetSeconds()));
}
