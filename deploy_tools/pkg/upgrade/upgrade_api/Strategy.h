#pragma once
// The upgrade context of the strategy steps and the strategy step routes.
#include "deploy_tools/pkg/upgrade/upgradeinterop/Strategy.h"
#include "pkg/errors/Error.h"

namespace web {
class Context;
}

namespace upgrade_api {

using errorhandler::Result;

// The fixed acting user of every step.
inline constexpr int64_t kUpgradeUserObjectId = 9007199254740991LL;  // 2^53 - 1

// Builds the upgrade context afresh from etcd: target version, the 2024
// database record (password decrypted in memory only), preferred language,
// the fixed user and a zero "param".
errorhandler::Result<upgradeinterop::MigrationState> newMigrationState();

// The step parameter {"state", "from", "to"} of a request body (the two
// workflow steps); an unreadable body is an error for a 400 reply.
Result<upgradeinterop::Param> BindParam(const std::string& body);

// A strategy step that takes no parameter and answers "{}": a new upgrade
// context, the runner, the release of its result; failures answer 500.
void RunStrategyStep(web::Context& c, const std::string& stepName);

void CheckMeta(web::Context& c);
void CheckVault(web::Context& c);
void UpgradeBaseData(web::Context& c);
void UpgradeVault(web::Context& c);
void UpgradeWorkflow(web::Context& c);
void UpgradeData(web::Context& c);
void UpgradeConfig(web::Context& c);
void UpgradePermission(web::Context& c);
void UpgradeProjectData(web::Context& c);
void UpgradeChangeOrder(web::Context& c);
void UpgradeChangeLink(web::Context& c);

}  // namespace upgrade_api
