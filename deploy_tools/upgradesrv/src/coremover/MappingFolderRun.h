#pragma once
// A step's walk over the mapping files of its folders: each folder listed
// (every regular file, whatever its name, sorted by name), each file migrated
// in turn, and an element that takes more than 300 seconds reported with one
// "tickmsg" record naming its file.
//
//   CMappingFolderRun run("CUpgradeDataStrategy2024::Invoke");
//   run.Each(version + "/data/class", "class", [&](const std::string& file) { mgr.UpgradeClass(file); });
//
// A folder that cannot be listed (a missing one too) writes the "errormsg"
// record "CFileHelper::GetFilesOfDir path:" + folder + "<hr=0x...>" and throws
// the status's code; nothing of it runs. An exception of an element passes
// through unchanged and ends the walk: the elements before it stay as they
// committed.
#include <cstdint>
#include <functional>
#include <string>

class CHandlerContext;
class CMigrationState;

class CMappingFolderRun {
public:
    // function: the strategy operation named in the records.
    explicit CMappingFolderRun(const char* function) : m_function(function) {}

    // kind: "class" or "link", as the duration record names the element.
    void Each(const std::string& folder, const char* kind,
              const std::function<void(const std::string&)>& migrate) const;
    // "upgrade time:" + seconds + " " + kind + ":" + path, level 40000, when
    // the element took more than 300 seconds; nothing otherwise.
    void ReportDuration(int64_t seconds, const char* kind, const std::string& path) const;
    // The same "tickmsg" record with the text prefix + seconds.
    void ReportSlow(int64_t seconds, const char* prefix) const;

    // The classes and then the links of an area of the version folder
    // ("basedata" or "data": its folders "class" and "link"), each file
    // handed to its migration. The 2024 model is loaded first and held for
    // the whole walk.
    void EachOfArea(CMigrationState& migrationState, const std::string& area,
                    const std::function<void(const std::string&)>& migrateClass,
                    const std::function<void(const std::string&)>& migrateLink) const;
    // EachOfArea with one data migrator over the two contexts.
    static void MigrateArea(CHandlerContext& handlerContext, CMigrationState& migrationState, const std::string& area,
                            const char* function);

private:
    const char* m_function;
};
