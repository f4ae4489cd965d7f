/*
 * Serialises the upgrade context for a strategy step and passes it, with the step name, to the
 * runner's C entry point. It then turns the runner's status and result buffer into a Result.
 * InvokeUpgradeStrategy builds the JSON and makes the call, and TakeRunnerResult judges the answer
 * by status code alone.
 */
#include "deploy_tools/pkg/upgrade/upgradeinterop/Strategy.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "runnerlib/Runner.h"

#include <nlohmann/json.hpp>

#include <limits>

namespace upgradeinterop {

std::string MigrationState::ToJSON() const
{
    nlohmann::ordered_json cfg;
    // DbCfg is written by rdb's own to_json; the other members are written here with their JSON
    // names.
    rdb::to_json(cfg, DbCfg);
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    j["version"] = Version;
    j["db_cfg"] = cfg;
    j["db_user"] = DbUser;
    j["db_name"] = DbName;
    // user and param become nested objects; FromDate and ToDate are written as "from" and "to".
    j["user"] = {{"internal_name", User.InternalName}, {"object_id", User.ObjectID}, {"name", User.Name}};
    j["lang"] = Lang;
    j["param"] = {{"state", Param.State}, {"from", Param.FromDate}, {"to", Param.ToDate}};
    return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

Result<sptinterop::CStringRef> InvokeUpgradeStrategy(const MigrationState& state, const std::string& stepName)
{
    const std::string context = state.ToJSON();
    char* result = nullptr;
    uint64_t length = 0;
    // Both texts go out as a pointer plus a signed length; result and length are outputs that the
    // runner sets.
    CallStatus status = ::InvokeUpgradeStrategy(context.data(), static_cast<int64_t>(context.size()), stepName.data(),
                                                static_cast<int64_t>(stepName.size()), &result, &length);
    return TakeRunnerResult(status, result, length);
}

Result<sptinterop::CStringRef> TakeRunnerResult(const CallStatus& status, char* result, uint64_t length)
{
    if (status.code == 200 || status.code == 201) {
        // Rejects a null buffer that claims bytes and a length too large for a signed 64-bit size;
        // a null buffer with length zero passes as an empty result.
        if ((result == nullptr && length > 0) ||
            length > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
            // Nothing of such a reply can be read; a buffer it holds is still released.
            sptinterop::CStringRef unreadable(result, 0);
            Error err = Error::New("the strategy runner answered success with an unreadable result");
            setupkit::AdminLogger().ErrErr("C.InvokeUpgradeStrategy", err);
            return err;
        }
        return sptinterop::CStringRef(result, length);
    }
    // Every runner failure carries the same message, so failures differ only in code, level and
    // scope.
    errorhandler::KELError record{static_cast<uint32_t>(status.code), "C.InvokeUpgradeStrategy",
                                  static_cast<uint32_t>(status.level), status.scope};
    Error err(record);
    setupkit::AdminLogger().ErrErr("C.InvokeUpgradeStrategy", err);
    return err;
}

}  // namespace upgradeinterop
