#pragma once
// What one code-management upgrade run carries from its first file to its
// transaction: the metadata querier on the run's connection, the records
// queued for storing and for updating, and the names this run has queued for
// storing. Everything belongs to the run: a new run, also one after a failed
// run, starts empty, so an element whose storing was rolled back is queued
// again.
#include "pkg/meta/OdbcQuery.h"

#include <map>
#include <set>
#include <string>
#include <vector>

namespace logging {
class Logger;
}

namespace upgradecodemeta {

struct RunState {
    RunState(meta::Querier& querier, logging::Logger& log, std::string versionFolder, std::string language)
        : querier(querier), log(log), versionFolder(std::move(versionFolder)), language(std::move(language))
    {
    }

    meta::Querier& querier;
    logging::Logger& log;
    std::string versionFolder;  // without a trailing "/"
    std::string language;       // lower case, such as "zh-cn"

    meta::RecordList storeList;
    meta::RecordList updateList;

    // Whether this run has queued the name for storing as an element of the
    // kind ("lookup", "property", "property_set", "class", "link"); names
    // compare in lower case. Any other kind: false.
    bool isUpgraded(const std::string& name, const std::string& metaType) const;
    void addUpgraded(const std::string& name, const std::string& metaType);

    // Folders of the version folder, each ending in "/".
    std::string ClientMetaFolder() const;    // the uploaded 2024 class and link files
    std::string ShippedMetaFolder() const;   // the shipped 2024 definitions
    std::string ModuleCfgFolder() const;     // the module configurations of code management
    std::string MappingFolder() const;       // codemanagement/upgrade_strategy/
    std::string OutputFolder() const;        // codemanagement/upgrade_custom_strategy/

private:
    std::map<std::string, std::set<std::string>> m_upgradedNames;
};

}  // namespace upgradecodemeta
