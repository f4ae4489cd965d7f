/*
 * Runs a step's migration callbacks over the files of mapping folders, timing each file and
 * logging only the slow ones. EachOfArea walks an area's class folder completely before its link
 * folder. MigrateArea binds both callbacks to one CUpgradeDataMgr2024, so class and link upgrades
 * share it. A failure to list a folder goes through CPlatformCall::Check, named with the
 * strategy's function.
 */
#include "MappingFolderRun.h"

#include "PlatformCall.h"
#include "UpgradeDataMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/date.h"
#include "kel/exception.h"
#include "kel/log.h"
#include "kel/os.h"

#include <vector>

namespace {

constexpr int64_t kSlowElementSeconds = 300;

}  // namespace

void CMappingFolderRun::Each(const std::string& folder, const char* kind,
                             const std::function<void(const std::string&)>& migrate) const
{
    std::vector<std::string> files;
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         m_function);
    CDateTimeInterval interval;
    for (const std::string& file : files) {
        // Restarted for every file, so each duration covers that file's migration alone.
        interval.Start();
        migrate(file);
        ReportDuration(interval.GetSeconds(), kind, file);
    }
}

void CMappingFolderRun::ReportDuration(int64_t seconds, const char* kind, const std::string& path) const
{
    // Exactly 300 seconds is not reported; 301 is.
    if (seconds <= kSlowElementSeconds) return;
    CLog::Print(__FILE__, __LINE__, m_function, "tickmsg", KELLogLevel::Error,
                "upgrade time:" + std::to_string(seconds) + " " + kind + ":" + path);
}

void CMappingFolderRun::ReportSlow(int64_t seconds, const char* prefix) const
{
    // Same threshold as ReportDuration, for a time the caller measured itself.
    if (seconds <= kSlowElementSeconds) return;
    CLog::Print(__FILE__, __LINE__, m_function, "tickmsg", KELLogLevel::Error, prefix + std::to_string(seconds));
}

void CMappingFolderRun::EachOfArea(CMigrationState& migrationState, const std::string& area,
                                   const std::function<void(const std::string&)>& migrateClass,
                                   const std::function<void(const std::string&)>& migrateLink) const
{
    // meta is not read here; holding it keeps the loaded 2024 model alive while the callbacks run.
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/" + area;
    Each(folder + "/class", "class", migrateClass);
    // Links come after classes, so a class file that throws stops the walk before any link runs.
    Each(folder + "/link", "link", migrateLink);
}

void CMappingFolderRun::MigrateArea(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                    const std::string& area, const char* function)
{
    // One manager serves every file of both folders.
    CUpgradeDataMgr2024 mgr(handlerContext, migrationState);
    CMappingFolderRun(function).EachOfArea(
        migrationState, area, [&](const std::string& file) { mgr.UpgradeClass(file); },
        [&](const std::string& file) { mgr.UpgradeLink(file); });
}
