#include "UpgradeWorkflowStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeDatabaseWorkflow2024.h"
#include "UpgradeDatabaseWorkflow2024Factory.h"
#include "UpgradeWorkflowMgr2024.h"

#include "LoggedFailure.h"
#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"
#include "kel/string.h"

#include <functional>
#include <set>
#include <vector>

namespace {

const CStrategyRegistration<CUpgradeWorkflowStrategy2024> s_registration("CUpgradeWorkflowStrategy2024");

const char* const kFunction = "CUpgradeWorkflowStrategy2024::Invoke";
// A mapping row the step needs is missing: the code of the foundation's
// "Database data is not true!" failures.
constexpr int32_t kDataError = static_cast<int32_t>(0xA4C0002E);
// The pairs a failure names; the rest are counted.
constexpr size_t kNamedProcesses = 20;

using Migration = void (CUpgradeWorkflowMgr2024::*)(const std::string&);

// The class files migrated first, in this order: each one's tables are read
// by the rows after it.
struct FixedRow {
    const char* name;
    Migration migrate;
};
const FixedRow kFixedClassRows[] = {
    {"WFProcessInst", &CUpgradeWorkflowMgr2024::UpgradeWFProcessInst},
    {"WFActivityInst", &CUpgradeWorkflowMgr2024::UpgradeWFActivityInst},
    {"WFWorkitem", &CUpgradeWorkflowMgr2024::UpgradeWFWorkitem},
    {"WfTransitionInst", &CUpgradeWorkflowMgr2024::UpgradeWfTransitionInst},
    {"WfParticipantInst", &CUpgradeWorkflowMgr2024::UpgradeWfParticipantInst},
    {"WFDynamicPerform", &CUpgradeWorkflowMgr2024::UpgradeWFDynamicPerform},
    {"Opinion", &CUpgradeWorkflowMgr2024::UpgradeOpinion},
    {"WFWorkitemForm", &CUpgradeWorkflowMgr2024::UpgradeWFWorkitemForm},
    {"DelegateData", &CUpgradeWorkflowMgr2024::UpgradeDelegateData},
    {"WFAssObjClass", &CUpgradeWorkflowMgr2024::UpgradeClass},
    {"OpinionToTargetLink", &CUpgradeWorkflowMgr2024::UpgradeOpinionToTargetLink},
    {"WFWorkitemReviewObjectLink", &CUpgradeWorkflowMgr2024::UpgradeWFWorkitemReviewObjectLink},
};
const FixedRow kFixedLinkRow = {"WFWorkitemToForm", &CUpgradeWorkflowMgr2024::UpgradeWFWorkitemToForm};

std::string Upper(std::string text)
{
    CStringHelper::ToUpper(text);
    return text;
}

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> files;
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         kFunction);
    return files;
}

// Runs `generic` on every listed file whose upper-case name is not in `done`;
// the extension plays no part.
void MigrateOthers(const std::vector<std::string>& files, const std::set<std::string>& done,
                   const std::function<void(const std::string&)>& generic)
{
    for (const std::string& file : files) {
        std::string name, extension;
        CFilePathHelper::SplitFileName(file, name, extension);
        if (done.count(Upper(name)) == 0) generic(file);
    }
}

// The process-instance migration joins the template's id-mapping row: a
// process whose template the workflow-template step has not migrated would
// be left out without a word, and the step would answer success. Such a
// selection fails before anything is written; one that takes no process
// instance at all is noted.
void CheckSelectedProcesses(CHandlerContext& context, CMigrationState& state)
{
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(context.GetDatabaseType());
    const auto workflow = CUpgradeDatabaseWorkflow2024Factory::CreateUpgradeDatabase(context.GetDatabaseType(), layer);
    workflow->SetUpgradeParam(state.GetParam());
    const std::shared_ptr<CDBConnection> connection = context.GetDatabaseConnection();
    const std::string dbName = state.GetDBName();
    const std::string dbUser = state.GetDBUser();
    if (workflow->CountSelectedProcesses(connection, dbName, dbUser) == 0) {
        CLog::Print(__FILE__, __LINE__, kFunction, "infomsg", KELLogLevel::Info,
                    "table T_WFProcessIns has no process instance the selection takes, skipped. "
                    "fromClass:WFProcessInst param:" +
                        state.GetParam()->ToJson());
        return;
    }
    const std::vector<std::pair<int64_t, int64_t>> unmigrated =
        workflow->QueryProcessesOfUnmigratedTemplates(connection, dbName, dbUser);
    if (unmigrated.empty()) return;
    std::string named;
    for (size_t i = 0; i < unmigrated.size() && i < kNamedProcesses; ++i)
        named += (i ? ", " : "") + std::string("process ") + std::to_string(unmigrated[i].first) + " template " +
                 std::to_string(unmigrated[i].second);
    if (unmigrated.size() > kNamedProcesses) named += ", ... (" + std::to_string(unmigrated.size()) + " in all)";
    FailLogged(kFunction,
               "the workflow template of a selected process instance is not in U_WORKFLOW_META_TEMPLATE, run the "
               "workflow-template step first: " +
                   named,
               kDataError);
}

}  // namespace

CUpgradeWorkflowStrategy2024::~CUpgradeWorkflowStrategy2024() = default;

void CUpgradeWorkflowStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Held for the whole step, so every migration reads the same model.
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string classFolder = migrationState.GetVersionUpgradeCfgPath() + "/workflow/class";
    const std::vector<std::string> classFiles = ListFolder(classFolder);
    const std::string linkFolder = migrationState.GetVersionUpgradeCfgPath() + "/workflow/link";
    const std::vector<std::string> linkFiles = ListFolder(linkFolder);
    CheckSelectedProcesses(handlerContext, migrationState);

    CUpgradeWorkflowMgr2024 mgr(handlerContext, migrationState);
    std::set<std::string> classesDone;
    for (const FixedRow& row : kFixedClassRows) {
        classesDone.insert(Upper(row.name));
        (mgr.*row.migrate)(classFolder + "/" + row.name + ".json");
    }
    MigrateOthers(classFiles, classesDone, [&](const std::string& file) { mgr.UpgradeClass(file); });

    const std::set<std::string> linksDone = {Upper(kFixedLinkRow.name)};
    (mgr.*kFixedLinkRow.migrate)(linkFolder + "/" + kFixedLinkRow.name + ".json");
    MigrateOthers(linkFiles, linksDone, [&](const std::string& file) { mgr.UpgradeLink(file); });
}
