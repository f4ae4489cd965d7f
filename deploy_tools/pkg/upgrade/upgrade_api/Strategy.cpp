/*
 * Serves the strategy step routes: each handler binds an optional request parameter, builds a
 * fresh upgrade context, calls the strategy runner by step name and turns the outcome into an HTTP
 * reply. newMigrationState reads its sources in a fixed order and stops at the first failure,
 * logging it. No context outlives a request. RunStep holds the common flow, and Step supplies the
 * usual failure message with no parameter.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/setupkit/db/DbType.h"
#include "deploy_tools/pkg/setupkit/encrypt/Encrypt.h"
#include "deploy_tools/pkg/setupkit/language/Language.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/DbParam.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Version.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

namespace upgrade_api {

using errorhandler::Error;
using errorhandler::Result;
using setupkit::AdminLogger;

Result<upgradeinterop::MigrationState> newMigrationState()
{
    auto version = readVersion();
    if (!version.Ok()) {
        AdminLogger().ErrErr("readVersion", version.err);
        return version.err;
    }
    // The strategies find their configuration in the folder the version names.
    if (Error e = CheckVersionName(version.value)) {
        AdminLogger().ErrErr("CheckVersionName", e);
        return e;
    }
    auto record = readDBParam();
    if (!record.Ok()) {
        AdminLogger().ErrErr("readDBParam", record.err);
        return record.err;
    }
    // The stored record is turned into a connection configuration whose password is still in its
    // stored form.
    auto cfg = setupkit::db::GetConnectionCfg(record.value.toDBParams());
    if (!cfg.Ok()) {
        AdminLogger().ErrErr("setupkitdb.GetConnectionCfg", cfg.err);
        return cfg.err;
    }
    auto password = setupkit::encrypt::Decrypt(cfg.value.connection_param.pwd);
    if (!password.Ok()) {
        AdminLogger().ErrErr("encrypt.Decrypt", password.err);
        return password.err;
    }
    // The plain password replaces the stored one, so the runner gets a configuration it can open
    // directly.
    cfg.value.connection_param.pwd = password.value;
    auto language = setupkit::language::GetLanguageInfo();
    if (!language.Ok()) {
        AdminLogger().ErrErr("language.GetLanguageInfo", language.err);
        return language.err;
    }

    upgradeinterop::MigrationState state;
    state.Version = version.value;
    state.DbCfg = cfg.value;
    state.DbUser = record.value.user;
    state.DbName = record.value.db_name;
    // Every step acts as this fixed user, whatever the request carries.
    state.User = upgradeinterop::User{"person", kUpgradeUserObjectId, "upgrade"};
    state.Lang = language.value.preferred;
    return state;
}

Result<upgradeinterop::Param> BindParam(const std::string& body)
{
    upgradeinterop::Param param;
    auto j = web::BindJSON(body);
    Error err = j.err;
    // Each bind runs only while no error has occurred, so the first failing field's error is
    // returned and the later fields are not bound.
    if (!err) err = web::BindInt(j.value, "state", param.State);
    if (!err) err = web::BindString(j.value, "from", param.FromDate);
    if (!err) err = web::BindString(j.value, "to", param.ToDate);
    if (err) return err;
    return param;
}

namespace {

enum class Reply { Empty, Result };

// The one procedure of every strategy step route.
void RunStep(web::Context& c, const std::string& stepName, bool readParam, Reply reply, const std::string& failureMessage)
{
    upgradeinterop::Param param;
    if (readParam) {
        // The body is bound before the context is built, so a bad body answers 400 without reading
        // any stored configuration.
        auto bound = BindParam(c.Body());
        if (bound.err) {
            AdminLogger().ErrErr("c.ShouldBindJSON", bound.err);
            c.ErrorObject(400, bound.err.Text());
            return;
        }
        param = bound.value;
    }
    auto state = newMigrationState();
    if (!state.Ok()) {
        AdminLogger().ErrErr("newMigrationState failed.", state.err);
        c.ErrorObject(500, state.err.Text());
        return;
    }
    // Only steps that read a parameter set it; the others keep the context's default parameter.
    if (readParam) state.value.Param = param;

    auto result = upgradeinterop::InvokeUpgradeStrategy(state.value, stepName);
    if (!result.Ok()) {
        AdminLogger().ErrErr(failureMessage, result.err);
        c.ErrorObject(500, result.err.Text());
        return;
    }
    // Only Reply::Result passes the runner's bytes on as JSON text (CheckMeta); every other step
    // answers with Success.
    if (reply == Reply::Result) c.JSONText(200, std::string(result.value.ByteArr));
    else c.Success();
    // The reply holds its own copy: the runner's buffer is released now, once.
    result.value.Destruct();
}

// The failure message names the step, for example
// "upgradeinterop.InvokeUpgradeStrategy(CheckVault)".
void Step(web::Context& c, const std::string& stepName, Reply reply = Reply::Empty)
{
    RunStep(c, stepName, false, reply, "upgradeinterop.InvokeUpgradeStrategy(" + stepName + ")");
}

}  // namespace

// This is the generic entry for a parameterless step chosen by name at the call site.
void RunStrategyStep(web::Context& c, const std::string& stepName) { Step(c, stepName); }

void CheckMeta(web::Context& c) { Step(c, "CheckMeta", Reply::Result); }
void CheckVault(web::Context& c) { Step(c, "CheckVault"); }
void UpgradeBaseData(web::Context& c) { Step(c, "UpgradeBaseData"); }
void UpgradeVault(web::Context& c) { Step(c, "UpgradeVault"); }
// This is the one step that binds {"state","from","to"} from the body.
void UpgradeWorkflow(web::Context& c)
{
    RunStep(c, "UpgradeWorkflow", true, Reply::Empty, "upgradeinterop.InvokeUpgradeStrategy(UpgradeWorkflow)");
}
void UpgradeData(web::Context& c) { Step(c, "UpgradeData"); }
void UpgradeConfig(web::Context& c) { Step(c, "UpgradeConfig"); }
void UpgradePermission(web::Context& c) { Step(c, "UpgradePermission"); }
// This runs like Step, but its failure is logged under the runner's plain name.
void UpgradeProjectData(web::Context& c)
{
    RunStep(c, "UpgradeProjectData", false, Reply::Empty, "upgradeinterop.InvokeUpgradeStrategy");
}
void UpgradeChangeOrder(web::Context& c) { Step(c, "UpgradeChangeOrder"); }
void UpgradeChangeLink(web::Context& c) { Step(c, "UpgradeChangeLink"); }

}  // namespace upgrade_api
