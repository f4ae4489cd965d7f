/*
 * Runs one named upgrade-strategy step for a C caller: it checks the length-bounded texts, parses
 * the context as JSON, builds a handler context and migration state from it, runs the step through
 * the executor and returns the step's result JSON in a buffer from CarrierAllocateString. Every
 * failure, including any thrown exception, is logged by Failure and answered as a CallStatus of
 * level 1 with no buffer.
 */
#include "runnerlib/Runner.h"

#include "MigrationState.h"
#include "MigrationStateFactory.h"
#include "UpgradeStrategyExecutor.h"

#include "carrierlib/Carrier.h"
#include "kel/context.h"
#include "kel/json.h"
#include "kel/log.h"

#include <exception>
#include <limits>
#include <string>

namespace {

constexpr int32_t kLevelError = 1;

CallStatus Failure(int32_t code, const std::string& stepName, const std::string& message)
{
    const std::string hr = KELHrText(code);
    // Appends the code's text only when the message does not already end with it, so it is not
    // logged twice.
    const bool ended = message.size() >= hr.size() && message.compare(message.size() - hr.size(), hr.size(), hr) == 0;
    CLog::Print(__FILE__, __LINE__, "InvokeUpgradeStrategy", "errormsg", KELLogLevel::Error,
                "Strategy<" + stepName + "> failed: " + message + (ended ? "" : hr));
    return CallStatus{code, kLevelError, 0};
}

bool ValidText(const char* text, int64_t length)
{
    // A negative length is refused, a null text passes only with length zero, and the cap at half
    // of size_t's range keeps the size_t conversions below from overflowing.
    return length >= 0 && (length == 0 || text != nullptr) &&
           static_cast<uint64_t>(length) <= static_cast<uint64_t>(std::numeric_limits<size_t>::max() / 2);
}

}  // namespace

extern "C" CallStatus InvokeUpgradeStrategy(const char* context, int64_t contextLength, const char* stepName,
                                            int64_t stepNameLength, char** result, uint64_t* resultLength)
{
    // Cleared before validation so that even the invalid-argument path leaves any given output at
    // null and 0.
    if (result != nullptr) *result = nullptr;
    if (resultLength != nullptr) *resultLength = 0;
    if (result == nullptr || resultLength == nullptr || !ValidText(context, contextLength) ||
        !ValidText(stepName, stepNameLength))
        return Failure(KELCode::GeneralFailure, "", "invalid arguments");

    // A null stepName can only reach here with length zero, so an empty string is built instead.
    const std::string step(stepName == nullptr ? "" : stepName, static_cast<size_t>(stepNameLength));
    try {
        if (!CGlobalContext::Instance().IsInitialized())
            return Failure(KELCode::NotInitialized, step,
                           "the server engine is not initialized; run the runtime check first");

        CJsonObject contextJson;
        contextJson.CreateFrom(std::string(context == nullptr ? "" : context, static_cast<size_t>(contextLength)));

        std::string text;
        {
            // The handler context and the migration state live for this step only; released
            // here, an open transaction rolls back what a failing strategy left in it.
            CHandlerContext handlerContext;
            CMigrationState migrationState;
            CMigrationStateFactory::InitializeContext(contextJson, handlerContext, migrationState);
            std::shared_ptr<CJsonObject> stepResult;
            CUpgradeStrategyExecutor::Execute(step, handlerContext, migrationState, stepResult);
            // A step that produced no result object still answers the JSON text "{}".
            text = stepResult ? stepResult->ToJson() : std::string("{}");
        }
        char* buffer = CarrierAllocateString(text.data(), text.size());
        // A null buffer for empty text is taken as an empty result, not as a failure.
        if (buffer == nullptr && !text.empty()) return Failure(KELCode::GeneralFailure, step, "out of memory");
        *result = buffer;
        *resultLength = text.size();
        return CallStatus{200, 0, 0};
    } catch (const CKELException& e) {
        // Keeps the exception's own code instead of the general failure code.
        return Failure(e.GetCode(), step, e.what());
    } catch (const std::exception& e) {
        return Failure(KELCode::GeneralFailure, step, e.what());
    } catch (...) {
        return Failure(KELCode::GeneralFailure, step, "unknown exception");
    }
}
