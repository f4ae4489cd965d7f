/*
 * Reads the version's upgrade_strategy.json, takes the array under the step name and turns each
 * entry into a strategy: it loads the entry's package, finds its creation export, creates the
 * class by name and stores package, class and parameters on the result. Each failure of its own is
 * logged and thrown through FailLogged under kFunction; failures of the JSON accessors pass on
 * without a record from this function. Strategies made before a failing entry are released with
 * the local vector as the exception leaves.
 */
#include "UpgradeStrategyFactory.h"

#include "LoggedFailure.h"
#include "MigrationState.h"
#include "UpgradeStrategy.h"

#include "kel/json.h"
#include "kel/log.h"
#include "kel/os.h"

namespace {

const char* const kFunction = "CUpgradeStrategyFactory::CreateStrategy";

}  // namespace

std::vector<std::shared_ptr<CUpgradeStrategy>> CUpgradeStrategyFactory::CreateStrategy(CMigrationState& migrationState,
                                                                                       const std::string& strategyName) const
{
    std::vector<std::shared_ptr<CUpgradeStrategy>> strategies;
    const std::string path = migrationState.GetVersionUpgradeCfgPath() + "/upgrade_strategy.json";
    // FailLogged throws, so the steps below run only when the file exists.
    if (!CFilePathHelper::FilePathExists(path))
        FailLogged(kFunction, "Upgrade strategy config file not exists.path:" + path, UpgradeStrategyCode::StrategyConfigFileNotExist);

    CJsonObject config;
    config.CreateFromFile(path);
    // A missing key throws, while null or an empty array yields no entries and is reported just
    // below with StrategyConfigNotExist.
    std::vector<std::shared_ptr<CJsonObject>> entries = GetJsonObjectList(config, strategyName);
    if (entries.empty())
        FailLogged(kFunction, "Upgrade strategy config not exists.config file:" + path + " strategy:" + strategyName,
             UpgradeStrategyCode::StrategyConfigNotExist);

    for (const std::shared_ptr<CJsonObject>& entry : entries) {
        const std::string package = entry->GetStringValue("package");
        const std::string className = entry->GetStringValue("class");
        // Throws when "parameters" is absent or not an object; {} gives an empty object, not a
        // null pointer.
        std::shared_ptr<CJsonObject> parameters = GetJsonObject(*entry, "parameters");

        // A failed load passes on the status's own error code instead of one of
        // UpgradeStrategyCode.
        auto [status, descriptor] = CLibraryMgr::Instance().LoadConfigLibrary(package);
        if (status.Failed())
            FailLogged(kFunction, "libraryDescriptor->OpenConfigLibrary failed.libraty:" + package, status.GetErrorCode());

        // A missing descriptor or library ends as a null address and is reported like a library
        // without the export.
        std::shared_ptr<CLibrary> library = descriptor ? descriptor->GetLibrary() : nullptr;
        void* address = library ? library->GetExportFunction(kCreateReflectionClassObjectExport) : nullptr;
        if (address == nullptr)
            FailLogged(kFunction, "library->GetExportFunction failed.libraty:" + package, UpgradeStrategyCode::UpgradeLookupFailed);

        auto create = reinterpret_cast<CreateReflectionClassObjectFunc>(address);
        // The shared pointer owns the new object at once, so it is freed if a later entry throws.
        std::shared_ptr<CUpgradeStrategy> strategy(create(className));
        // Null means the library does not know the class name.
        if (!strategy)
            FailLogged(kFunction, "library->GetExportFunction failed.libraty:" + package + " class:" + className,
                 UpgradeStrategyCode::UpgradeLookupFailed);

        // Names are stored as written in the configuration, whatever spelling the library
        // registered.
        strategy->SetPackageName(package);
        strategy->SetClassName(className);
        strategy->SetParameter(parameters);
        strategies.push_back(strategy);
    }
    return strategies;
}
