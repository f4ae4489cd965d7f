/*
 * Runs the signature step: loads the 2024 client model once, lists the signature class and link
 * folders, then migrates the three fixed mapping files in a set order through the signature data
 * manager and, except the location configuration, its history manager. Every other file of either
 * folder then goes through the generic class or link migration and its history counterpart. The
 * fixed names are skipped there by upper-cased base name. Both managers share the handler context
 * and migration state the runner passes in.
 */
#include "UpgradeSignatureStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeSignatureHDataMgr2024.h"
#include "UpgradeSignatureMgr2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/exception.h"
#include "kel/os.h"
#include "kel/string.h"

#include <set>
#include <vector>

namespace {

// Registers the strategy under its class name, the name the library's export creates it by.
const CStrategyRegistration<CUpgradeSignatureStrategy2024> s_registration("CUpgradeSignatureStrategy2024");

const char* const kFunction = "CUpgradeSignatureStrategy2024::Invoke";

std::vector<std::string> ListFolder(const std::string& folder)
{
    std::vector<std::string> files;
    // A folder that cannot be listed throws here, before any data is touched.
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         kFunction);
    return files;
}

std::string Upper(std::string text)
{
    CStringHelper::ToUpper(text);
    return text;
}

// The file's name without folder and extension, upper-cased.
std::string UpperBaseName(const std::string& path)
{
    std::string name, extension;
    CFilePathHelper::SplitFileName(path, name, extension);
    return Upper(name);
}

}  // namespace

CUpgradeSignatureStrategy2024::~CUpgradeSignatureStrategy2024() = default;

void CUpgradeSignatureStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    // Loaded once and held for the whole call: every file reads the same model.
    const std::shared_ptr<CMetaDictionary2024> meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string version = migrationState.GetVersionUpgradeCfgPath();
    const std::string classFolder = version + "/signature/class";
    const std::string linkFolder = version + "/signature/link";
    // Both folders are listed before the first file is migrated, so a missing folder ends the step
    // with nothing written.
    const std::vector<std::string> classFiles = ListFolder(classFolder);
    const std::vector<std::string> linkFiles = ListFolder(linkFolder);

    CUpgradeSignatureMgr2024 mgr(handlerContext, migrationState);
    CUpgradeSignatureHDataMgr2024 hmgr(handlerContext, migrationState);
    std::set<std::string> fixedClasses, fixedLinks;

    // Names go into the skip sets upper-cased because UpperBaseName upper-cases and drops the
    // extension; e.g. Signature.JSON and signature.xml both give SIGNATURE and are skipped below.
    fixedClasses.insert(Upper("signaturelocationcfg"));
    mgr.UpgradeSigLocCfg(classFolder + "/signaturelocationcfg.json");

    fixedClasses.insert(Upper("signature"));
    mgr.UpgradeSignature(classFolder + "/signature.json");
    hmgr.UpgradeHSignature(classFolder + "/signature.json");

    fixedLinks.insert(Upper("DocumentSignature"));
    // The link file runs after the signature file because its links join the signature middle
    // table the step before filled.
    mgr.UpgradeDocumentSignature(linkFolder + "/DocumentSignature.json");
    hmgr.UpgradeHDocumentSignature(linkFolder + "/DocumentSignature.json");

    for (const std::string& file : classFiles) {
        // Any base name not in the set goes to the generic class migration, then to its history.
        if (fixedClasses.count(UpperBaseName(file)) != 0) continue;
        mgr.UpgradeClass(file);
        hmgr.UpgradeHClass(file);
    }
    for (const std::string& file : linkFiles) {
        if (fixedLinks.count(UpperBaseName(file)) != 0) continue;
        mgr.UpgradeLink(file);
        hmgr.UpgradeHLink(file);
    }
}
