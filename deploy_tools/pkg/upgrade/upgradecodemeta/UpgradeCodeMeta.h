#pragma once
// The code-management metadata upgrade that the code-data step runs before
// the coding-rule data migration: converts the code-management module
// configurations of the 2024 client configuration to UTF-8, finds the fields
// customers added to the code-management classes and the two code-request
// links, stores them in the configuration database's metadata store as
// properties, lookups, property sets and customised classes and links, and
// writes one class mapping file per code class with custom fields.
//
// Typical use (the code-data route):
//   if (errorhandler::Error err = upgradecodemeta::UpgradeCodeMeta(*factory, "PostgreSQL", "V3.0")) { ... answer err.Text() ... }
//
// The database work is one transaction on one connection of "config_db": no
// error means every record was committed, an error means none was (files may
// have been written). Runs of one process take turns. Every failure is logged
// through the program logger with the failed operation's name.
#include "deploy_tools/pkg/upgrade/upgradecodemeta/ConfigFiles.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/RunState.h"

#include <map>
#include <string>

namespace rdb {
class DBFactory;
class DBWrapper;
}  // namespace rdb

namespace upgradecodemeta {

// Set by the caller before a run: the configuration database's type as the
// installation records it, and the target version (whose folder is
// install/upgrade/supported_version/<Version> of the workspace).
extern std::string ConfigDBType;
extern std::string Version;

Error UpgradeCodeMeta(rdb::DBFactory& factory);
// Sets ConfigDBType and Version and runs, all under the lock that runs take
// turns on, so a run at the same time cannot change them in between.
Error UpgradeCodeMeta(rdb::DBFactory& factory, const std::string& configDBType, const std::string& version);

// New class name -> 2024 class name of the "code_request" classes, from the
// "to_class" and "from_class" of their mapping files (a later file wins); a
// missing mapping file is skipped.
Result<std::map<std::string, std::string>> GetFromCodeRequsetClassDict(RunState& run, const UpgradeClassesCfg& classes,
                                                                       const UpgradeStrategyContent& strategy);

// Stores every record of the store list, then updates every record of the
// update list (each to its own state), in the wrapper's open transaction; the
// first failure stops it.
Error BeginUpgradeMeta(rdb::DBWrapper& wrapper, RunState& run);

}  // namespace upgradecodemeta
