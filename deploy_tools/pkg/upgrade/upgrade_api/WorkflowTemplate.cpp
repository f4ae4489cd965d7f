/*
 * Runs the workflow-template upgrade step for one request. The body is bound into a fresh
 * migration state, the template store is opened and its failed rows are deleted, and then the
 * strategy action is invoked. The strategy's JSON result yields a folder and optional failure
 * lists. The folder's files are imported, failed rows are deleted again, and the reply joins the
 * strategy's failures with the import's. Any error along the way ends the request with 400 for a
 * bad body or 500 otherwise, and nothing after it runs.
 */
#include "deploy_tools/pkg/upgrade/upgrade_api/WorkflowTemplate.h"

#include "deploy_tools/pkg/setupkit/AdminLogger.h"
#include "deploy_tools/pkg/upgrade/jsontext/JsonText.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/Strategy.h"
#include "deploy_tools/pkg/upgrade/upgrade_api/TemplateFileMgr.h"
#include "pkg/web/Bind.h"
#include "pkg/web/Context.h"

#include <nlohmann/json.hpp>

#include <optional>

namespace upgrade_api {

using setupkit::AdminLogger;

namespace {

using TextList = std::optional<std::vector<std::string>>;

// What the panel reads of the strategy's result.
struct StrategyResult {
    std::string folder;
    TextList templates;
    TextList instances;
};

// A missing or null key leaves out as an empty optional, so an absent list stays different from an
// empty array. Any non-text element rejects the whole member and leaves out partly filled.
Error BindList(const nlohmann::json& j, const char* key, TextList& out)
{
    const nlohmann::json* v = jsontext::FoldedMember(j, key);
    if (v == nullptr || v->is_null()) return {};
    if (!v->is_array()) return web::MemberKindError(key, "an array of texts");
    out.emplace();
    for (const auto& item : *v) {
        if (!item.is_string()) return web::MemberKindError(key, "an array of texts");
        out->push_back(item.get<std::string>());
    }
    return {};
}

// Reads the result layer by layer. A missing or null step gives an empty result, and a step
// without failed_info keeps only the folder. Each layer that has the wrong JSON kind is an error.
// Parsing runs without exceptions, and invalid text is caught through is_discarded.
Result<StrategyResult> ParseStrategyResult(std::string_view text)
{
    nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
    if (j.is_discarded()) return Error::New("json: the strategy's result is not valid JSON");
    StrategyResult r;
    const nlohmann::json* step = jsontext::FoldedMember(j, "upgradeworkflowtemplate");
    if (!j.is_null() && !j.is_object()) return Error::New("json: the strategy's result must be an object");
    if (step == nullptr || step->is_null()) return r;
    if (!step->is_object()) return web::MemberKindError("upgradeWorkflowTemplate", "an object");
    if (Error e = jsontext::FoldedString(*step, "upgrade_folder", r.folder)) return e;
    const nlohmann::json* failed = jsontext::FoldedMember(*step, "failed_info");
    if (failed == nullptr || failed->is_null()) return r;
    if (!failed->is_object()) return web::MemberKindError("failed_info", "an object");
    if (Error e = BindList(*failed, "templates", r.templates)) return e;
    if (Error e = BindList(*failed, "instances", r.instances)) return e;
    return r;
}

// The strategy's own entries, then the import's; null when the strategy left
// the list out and the import added nothing.
nlohmann::json Joined(const TextList& strategy, const std::vector<std::string>& imported)
{
    // For example, an absent strategy list with no import failures gives null, an empty strategy
    // list gives [], and [a] with imported [b] gives [a, b].
    if (!strategy && imported.empty()) return nullptr;
    std::vector<std::string> all = strategy.value_or(std::vector<std::string>{});
    all.insert(all.end(), imported.begin(), imported.end());
    return all;
}

}  // namespace

void UpgradeWorkflowTemplate(web::Context& c)
{
    logging::Logger& log = AdminLogger();
    auto param = BindParam(c.Body());
    if (param.err) {
        log.ErrErr("c.ShouldBindJSON", param.err);
        c.ErrorObject(400, param.err.Text());
        return;
    }
    auto state = newMigrationState();
    if (state.err) {
        log.ErrErr("newMigrationState failed.", state.err);
        c.ErrorObject(500, state.err.Text());
        return;
    }
    state.value.Param = param.value;

    TemplateFileMgr mgr(setupkit::AdminLoggerPtr());
    Error err = mgr.InitDB();
    // Rows of earlier runs that did not finish, so the strategy converts those again.
    if (!err) err = mgr.DeleteFailedData();
    if (err) {
        c.ErrorObject(500, err.Text());
        return;
    }
    auto result = upgradeinterop::InvokeUpgradeStrategy(state.value, kUpgradeWorkflowTemplateAction);
    if (result.err) {
        log.ErrErr("upgradeinterop.InvokeUpgradeStrategy(upgradeWorkflowTemplate)", result.err);
        c.ErrorObject(500, result.err.Text());
        return;
    }
    auto parsed = ParseStrategyResult(result.value.ByteArr);
    if (parsed.err) {
        log.ErrErr("json.Unmarshal the strategy's result", parsed.err);
        c.ErrorObject(500, parsed.err.Text());
        return;
    }
    // The import reads the folder the strategy named and reports the templates and instances it
    // could not import. Failed rows are deleted once more after the import, and an error in either
    // call ends the request with 500.
    auto failures = mgr.ImportFiles(parsed.value.folder);
    err = failures.err;
    if (!err) err = mgr.DeleteFailedData();
    if (err) {
        c.ErrorObject(500, err.Text());
        return;
    }

    // ordered_json keeps templates before instances in the reply. The replace handler puts a
    // replacement character in place of invalid UTF-8 instead of throwing.
    nlohmann::ordered_json reply;
    reply["templates"] = Joined(parsed.value.templates, failures.value.templates);
    reply["instances"] = Joined(parsed.value.instances, failures.value.instances);
    std::string text = reply.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    log.ErrErr(text, Error::New("template or templateins upgrade failed"));
    c.JSONText(200, std::move(text));
}

}  // namespace upgrade_api
