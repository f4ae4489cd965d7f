/*
 * Runs one code-management metadata upgrade under a process-wide lock. It opens a "config_db"
 * connection and builds a RunState for the workspace's version folder and the first installed OS
 * language. PrepareRun reads the class and strategy configurations, converts every pair's module
 * file to UTF-8, works out the custom fields of code classes, code-request classes and links,
 * writes the output files and queues records. Only after that does a transaction open, in which
 * BeginUpgradeMeta stores and updates the queued records; a failure rolls it back. A scope guard
 * releases the connection on every return.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/UpgradeCodeMeta.h"

#include "deploy_tools/pkg/setupkit/filesystem/Filesystem.h"
#include "deploy_tools/pkg/setupkit/multilanguage/Multilanguage.h"
#include "deploy_tools/pkg/setupkit/utils/Text.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/CustomProps.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/PropertySets.h"
#include "pkg/meta/ElementPersitence.h"
#include "pkg/meta/OdbcQuery.h"
#include "pkg/meta/Statements.h"
#include "pkg/rdb/DBFactory.h"
#include "pkg/rdb/Odbc.h"
#include "pkg/rt/Logger.h"

#include <algorithm>
#include <cctype>
#include <mutex>
#include <optional>
#include <set>

namespace upgradecodemeta {

using setupkit::utils::ToLower;

// Read by Run at each call; the three-argument UpgradeCodeMeta writes them under the run lock.
std::string ConfigDBType;
std::string Version;

namespace {

// Runs share the metadata store's database type; one runs at a time.
std::mutex g_runMutex;

// "code_a" becomes "code_a.json", while "code_a.json" stays as it is; the suffix check is
// case-sensitive.
std::string MappingFileName(const std::string& newFile)
{
    const std::string ext = ".json";
    const bool has = newFile.size() >= ext.size() && newFile.compare(newFile.size() - ext.size(), ext.size(), ext) == 0;
    return has ? newFile : newFile + ext;
}

// A mapping file of the version; none when it is missing (logged).
Result<std::optional<Mapping>> ReadMapping(RunState& run, const std::string& fileName)
{
    using R = Result<std::optional<Mapping>>;
    // "missing" is tested before the error, so a file reported missing is skipped rather than
    // failing the run.
    auto file = readConfigFile(run.MappingFolder() + fileName, run.log);
    if (file.value.missing) return R(std::nullopt);
    if (file.err) return R(file.err);
    auto mapping = parseMapping(file.value.text);
    if (mapping.err) {
        run.log.ErrErr("json.Unmarshal error, json: " + file.value.text, mapping.err);
        return R(mapping.err);
    }
    return R(std::move(mapping.value));
}

// Fails with the error after logging it under the operation's name.
Error Failed(logging::Logger& log, const std::string& what, Error err)
{
    log.ErrErr(what, err);
    return err;
}

// The custom fields of the code classes: one class mapping file, property set
// and customised class per mapping file that yields any.
Error UpgradeCodeClasses(RunState& run, const UpgradeClassesCfg& classes, const UpgradeStrategyContent& strategy)
{
    // Lower-cased "from_property" -> "to_property" of every mapping file read so
    // far: a field mapped for one class is not custom for a later one.
    std::map<std::string, std::string> mappedProperties;
    // Classes are visited in the order of the "code" list; a class with no strategy entry is
    // skipped.
    for (const std::string& name : classes.code) {
        auto files = strategy.classFiles.find(name);
        if (files == strategy.classFiles.end()) continue;
        for (const std::string& newFile : files->second) {
            const std::string fileName = MappingFileName(newFile);
            auto mapping = ReadMapping(run, fileName);
            if (mapping.err) return mapping.err;
            if (!mapping.value) continue;
            std::set<std::string> mappedNames;
            for (const MappingProperty& p : mapping.value->properties) {
                // mappedProperties grows across every file and class, and a later file overwrites
                // the same source field, whereas mappedNames holds this file's fields only.
                mappedProperties[ToLower(p.from_property)] = ToLower(p.to_property);
                mappedNames.insert(ToLower(p.from_property));
            }

            // The UTF-8 copy made from the pair's old file, named as the pair names it
            // (also when "new_file" carries the ".json" of its mapping file).
            auto module = readConfigFile(run.ModuleCfgFolder() + newFile + ".xml", run.log);
            // Without the converted module file, this mapping file yields no property set or
            // customised class at all.
            if (module.value.missing) continue;
            if (module.err) return module.err;
            auto props = parseModuleConfig(module.value.text);
            if (props.err) return Failed(run.log, "Unmarshal xml error, xml: " + module.value.text, props.err);

            // Fresh for each mapping file, so nothing seen in one file carries over to the next.
            SeenList seen;
            std::vector<std::string> propertyList;
            for (const Prop& prop : props.value) {
                // A field mapped by this or any earlier mapping file is not custom; names are
                // compared in lower case.
                if (mappedProperties.count(ToLower(prop.field))) continue;
                if (Error err = GetCodeUpgradeCustomProp(run, seen, mappedNames, prop, propertyList)) {
                    return Failed(run.log, "Error GetCodeUpgradeCustomProp: " + prop.field, err);
                }
            }
            // Called for every mapping file whose module file exists, also when propertyList is
            // empty.
            if (Error err = StoreProSetAndCustomedClass(run, run.OutputFolder(), propertyList,
                                                        mapping.value->from_class, mapping.value->to_class)) {
                return Failed(run.log, "Error StoreProSetAndCustomedClass ", err);
            }
        }
    }
    return {};
}

// The custom fields of the code-request classes, as uploaded against shipped.
Error UpgradeRequestClasses(RunState& run, const UpgradeClassesCfg& classes, const UpgradeStrategyContent& strategy)
{
    // Keyed by new class name, with the 2024 class name as the value.
    auto dict = GetFromCodeRequsetClassDict(run, classes, strategy);
    if (dict.err) return Failed(run.log, "GetFromCodeRequsetClassDict", dict.err);
    for (const std::string& name : classes.code_request) {
        auto it = dict.value.find(name);
        // A class with no entry gets an empty old name, so both paths name "Class/.xml".
        const std::string oldClass = it == dict.value.end() ? "" : it->second;
        auto defs = readDefinitions(run, run.ShippedMetaFolder() + "Class/" + oldClass + ".xml",
                                    run.ClientMetaFolder() + "Class/" + oldClass + ".xml", false);
        if (defs.err) return defs.err;
        // No definitions for the class means it has nothing to store, and the loop moves on.
        if (!defs.value) continue;
        auto propertyList = requestCustomProperties(run, defs.value->first, defs.value->second);
        if (propertyList.err) return propertyList.err;
        if (Error err = StoreProSetAndCustomedClass(run, run.OutputFolder(), propertyList.value, oldClass, name)) {
            return Failed(run.log, "Error StoreProSetAndCustomedClass ", err);
        }
    }
    return {};
}

// Everything before the transaction: files read and written, records queued.
Error PrepareRun(RunState& run)
{
    UpgradeClassesCfg classes;
    const std::string folder = run.versionFolder + "/codemanagement/";
    // Both configuration files are read from the version's codemanagement folder.
    if (Error err = parseUpgradeClassCfg(folder + "upgrade_classes.json", classes, run.log)) {
        return Failed(run.log, "parseUpgradeClassCfg", err);
    }
    auto strategy = parseUpgradeStrategyCfg(folder + "upgrade_strategy.json", run.log);
    if (strategy.err) return Failed(run.log, "parseUpgradeStrategyCfg", strategy.err);
    // Every pair, whether or not its class is listed.
    const std::string moduleFolder = run.ModuleCfgFolder();
    // The conversions must run first, because UpgradeCodeClasses reads the UTF-8 copies named by
    // each pair's "new_file".
    for (const FileNameObj& pair : strategy.value.pairs) {
        if (Error err = convertGB2312ToUTF8(moduleFolder + pair.old_file + ".xml", moduleFolder + pair.new_file + ".xml",
                                            run.log)) {
            return Failed(run.log, "convertGB2312ToUTF8", err);
        }
    }
    if (Error err = UpgradeCodeClasses(run, classes, strategy.value)) return err;
    if (Error err = UpgradeRequestClasses(run, classes, strategy.value)) return err;
    // Links come last, after both class passes have queued their records in the same RunState.
    return upgradeRequsetLinkMeta(run, run.ShippedMetaFolder(), run.ClientMetaFolder());
}

}  // namespace

Result<std::map<std::string, std::string>> GetFromCodeRequsetClassDict(RunState& run, const UpgradeClassesCfg& classes,
                                                                       const UpgradeStrategyContent& strategy)
{
    // When several mapping files name the same "to_class", the file read last wins.
    std::map<std::string, std::string> dict;
    for (const std::string& name : classes.code_request) {
        auto files = strategy.classFiles.find(name);
        if (files == strategy.classFiles.end()) continue;
        for (const std::string& newFile : files->second) {
            auto mapping = ReadMapping(run, MappingFileName(newFile));
            if (mapping.err) return mapping.err;
            if (mapping.value) dict[mapping.value->to_class] = mapping.value->from_class;
        }
    }
    return dict;
}

Error BeginUpgradeMeta(rdb::DBWrapper& wrapper, RunState& run)
{
    // Built on the wrapper's connection, so every write joins the transaction that Run began on
    // it.
    meta::ElementPersitence persistMgr = meta::NewElementPersitenceWithConner(wrapper.GetConner(), rt::GetLoggerPtr());
    // All stores run before any update; the first failure returns at once and leaves the rollback
    // to the caller.
    for (const auto& record : run.storeList) {
        if (Error err = persistMgr.Store(*record)) {
            run.log.ErrErr("persistMgr.Store" + record->MetaElement()->InternalName, err);
            return err;
        }
    }
    for (const auto& record : run.updateList) {
        // Each record is updated to the State held in its own persistence columns.
        if (Error err = persistMgr.Update(*record, record->PersistenceColumns().State)) {
            run.log.Error("persistMgr.Update",
                          {logging::String("internal_name", record->MetaElement()->InternalName), logging::Err(err)});
            return err;
        }
    }
    return {};
}

namespace {

Error Run(rdb::DBFactory& factory)
{
    logging::Logger& log = rt::GetLogger();
    auto wrapper = factory.GetDBWrapper("config_db");
    if (wrapper.err) return Failed(log, "Error getDBWrapper,kind:config_db", wrapper.err);
    // Rolls back a transaction left open and gives the connection back.
    struct Release {
        rdb::DBWrapper& w;
        ~Release() { w.Destruct(); }
    } release{*wrapper.value};

    // Sets the metadata store's database type from ConfigDBType before any query on the
    // connection.
    rdb::UseDatabaseType(meta::CurrentDatabaseType, ConfigDBType);
    auto root = setupkit::filesystem::GetWorkSpacePath();
    if (root.err) return Failed(log, "filesystem.GetWorkSpacePath", root.err);
    auto languages = setupkit::multilanguage::GetOSInstalledLanguages();
    if (languages.err) return Failed(log, "Error get language", languages.err);

    meta::OdbcQuery querier = meta::NewOdbcQueryWithConner(wrapper.value->GetConner(), rt::GetLoggerPtr());
    // For example, workspace "/ws" and Version "V3.0" give
    // "/ws/install/upgrade/supported_version/V3.0"; the run's language is the first one the OS
    // reports.
    RunState run(querier, log, root.value + "/install/upgrade/supported_version/" + Version, languages.value.front());
    // A preparation failure returns before any transaction exists: nothing is stored, but files
    // already written stay.
    if (Error err = PrepareRun(run)) return err;

    auto txId = wrapper.value->BeginTx();
    if (txId.err) return Failed(log, "BeginTx", txId.err);
    if (Error err = BeginUpgradeMeta(*wrapper.value, run)) {
        log.ErrErr("BeginUpgradeMeta", err);
        // Nothing stored in this transaction survives a failed store or update.
        wrapper.value->RollbackTx(txId.value);
        return err;
    }
    if (Error err = wrapper.value->CommitTx(txId.value)) {
        // A failed commit is also rolled back, so an error always means no record was committed.
        wrapper.value->RollbackTx(txId.value);
        return Failed(log, "CommitTx", err);
    }
    return {};
}

}  // namespace

Error UpgradeCodeMeta(rdb::DBFactory& factory)
{
    // Held for the whole run; this overload uses whatever ConfigDBType and Version were last set.
    std::lock_guard<std::mutex> lock(g_runMutex);
    return Run(factory);
}

Error UpgradeCodeMeta(rdb::DBFactory& factory, const std::string& configDBType, const std::string& version)
{
    std::lock_guard<std::mutex> lock(g_runMutex);
    // Set under the same lock, so a concurrent run cannot change them before Run reads them.
    ConfigDBType = configDBType;
    Version = version;
    return Run(factory);
}

}  // namespace upgradecodemeta
