#pragma once
// The panel's side of the platform's strategy runner: the upgrade context a
// strategy step receives, and the call that runs the step.
#include "deploy_tools/pkg/upgrade/sptinterop/StringRef.h"
#include "pkg/errors/Error.h"
#include "pkg/rdb/ConnectionConfig.h"

#include <cstdint>
#include <string>

struct CallStatus;

namespace upgradeinterop {

using errorhandler::Error;
using errorhandler::Result;

struct User {
    std::string InternalName;  // "internal_name"
    int64_t ObjectID = 0;      // "object_id"
    std::string Name;          // "name"
};

struct Param {
    int64_t State = 0;     // "state"
    std::string FromDate;  // "from"
    std::string ToDate;    // "to"
};

// The upgrade context. Every member is always written, in this order.
struct MigrationState {
    std::string Version;          // "version"
    rdb::ConnectionConfig DbCfg;  // "db_cfg"
    std::string DbUser;           // "db_user"
    std::string DbName;           // "db_name"
    upgradeinterop::User User;    // "user"
    std::string Lang;             // "lang"
    upgradeinterop::Param Param;  // "param"

    std::string ToJSON() const;
};

// Runs the step through the runner. Success: the result text, to be released
// once after the reply is written. A failed status becomes the KELError
// {status code, "C.InvokeUpgradeStrategy", status level, status scope}.
Result<sptinterop::CStringRef> InvokeUpgradeStrategy(const MigrationState& state, const std::string& stepName);

// Judges the runner's answer: codes 200 and 201 are success whatever level and
// scope say, and the result buffer becomes the returned reference; any other
// code is the failure above, and the buffer is neither read nor released.
Result<sptinterop::CStringRef> TakeRunnerResult(const CallStatus& status, char* result, uint64_t length);

}  // namespace upgradeinterop
