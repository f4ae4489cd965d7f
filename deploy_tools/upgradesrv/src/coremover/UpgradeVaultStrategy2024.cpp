/*
 * Runs the vault step of the upgrade. Invoke first fills the vault mapping tables through
 * UpgradeVault. It then lists the files of the version's "vault/class" folder and passes each one
 * to the current-data migrator and then to the history migrator. After every class is migrated, it
 * hands over to CUpgradeVaultMgr2024 to restore compressed files. UpgradeVault decides for each
 * table, by whether it already holds rows, which inserts to make, so a rerun after both tables are
 * filled asks no service.
 */
#include "UpgradeVaultStrategy2024.h"

#include "PlatformCall.h"
#include "StrategyRegistry.h"
#include "UpgradeDataMgr2024.h"
#include "UpgradeDatabase2024.h"
#include "UpgradeDatabase2024Factory.h"
#include "UpgradeHDataMgr2024.h"
#include "UpgradeVaultMgr2024.h"
#include "VaultHelper2024.h"

#include "MetaDictionary2024.h"
#include "MetaMgr2024.h"
#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/os.h"

#include <map>

namespace {

// A namespace-scope object, so its constructor runs during static initialisation and gives the
// registry this class under the name the strategy is known by.
const CStrategyRegistration<CUpgradeVaultStrategy2024> s_registration("CUpgradeVaultStrategy2024");

}  // namespace

CUpgradeVaultStrategy2024::~CUpgradeVaultStrategy2024() = default;

void CUpgradeVaultStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    static const char* const kFunction = "CUpgradeVaultStrategy2024::Invoke";
    UpgradeVault(handlerContext, migrationState);
    const auto meta = CMetaMgr2024::Instance().LoadClientMeta(migrationState);
    const std::string folder = migrationState.GetVersionUpgradeCfgPath() + "/vault/class";
    std::vector<std::string> files;
    CPlatformCall::Check(CFileHelper::GetFilesOfDir(folder, false, files), "CFileHelper::GetFilesOfDir path:" + folder,
                         kFunction);
    CUpgradeDataMgr2024 current(handlerContext, migrationState);
    CUpgradeHDataMgr2024 history(handlerContext, migrationState);
    // Each file is migrated in its current data first and then in its history data before the next
    // file starts; files come in the order the directory listing gave them.
    for (const std::string& file : files) {
        current.UpgradeFile(file);
        history.UpgradeHFile(file);
    }
    // This runs last because the restore reads the middle tables of file classes that the loop
    // above has just migrated.
    CUpgradeVaultMgr2024(handlerContext, migrationState).UpgradeCompressFiles();
}

void CUpgradeVaultStrategy2024::UpgradeVault(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    static const char* const kFunction = "CUpgradeVaultStrategy2024::UpgradeVault";
    // Each table is judged on its own: with U_VAULT filled and U_VAULT_PATH empty, the vaults are
    // still read and matched, because the path rows need each instance's first vault, but only
    // path rows are inserted.
    const bool vaultsDone = IsUpgraded(handlerContext, "U_VAULT");
    const bool pathsDone = IsUpgraded(handlerContext, "U_VAULT_PATH");
    if (vaultsDone && pathsDone) return;
    CVaultHelper2024 helper;
    const auto vaults = helper.GetAllOldVaults(handlerContext, migrationState);
    const std::vector<std::string> instances = helper.GetAllVaultInstance(handlerContext);

    // The inserts into both tables happen inside this one transaction and are committed together
    // at the end.
    CTransaction transaction(handlerContext.GetTransaction());
    CPlatformCall::Check(transaction.BeginTrans(), "CTransaction::BeginTrans", kFunction);
    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    std::map<std::string, std::shared_ptr<CJsonObject>> mapped;  // instance -> its first vault
    for (const auto& vault : vaults) {
        const std::string instance = CVaultHelper2024::FindInstance(instances, vault->GetStringValue("name"));
        if (instance.empty()) continue;
        if (!vaultsDone) {
            db.InitializeSQL("INSERT INTO U_VAULT(SOURCE_OBJECT_ID,SOURCE_CLASS_ID,SOURCE_NAME,VAULT) VALUES(?,?,?,?)");
            db.AddParameter("source_object_id", vault->GetInt32Value("obj_id"));
            db.AddParameter("source_class_id", vault->GetInt32Value("class_id"));
            db.AddParameter("source_name", vault->GetStringValue("name"));
            db.AddParameter("vault", instance);
            db.ExecuteSQL();
        }
        // emplace keeps the first vault mapped to an instance. With vaults "Data" then "DATA" both
        // matching instance "data", each gets a U_VAULT row, but only "Data" lends its ids to the
        // path rows.
        mapped.emplace(instance, vault);
    }
    if (!pathsDone) {
        for (const std::string& instance : instances) {
            // Taken out once used: an instance listed twice maps its paths once.
            const auto node = mapped.extract(instance);
            if (node.empty()) continue;
            const CJsonObject& vault = *node.mapped();
            // Every path of every disk becomes a row whose SOURCE_PATH and PATH both hold that
            // path, tagged with the disk name and the first vault's ids.
            for (const auto& [disk, paths] : helper.GetVaultInstanceVirtualDisk(handlerContext, instance)) {
                for (const std::string& path : paths) {
                    db.InitializeSQL(
                        "INSERT INTO U_VAULT_PATH(SOURCE_OBJECT_ID,SOURCE_CLASS_ID,SOURCE_PATH,VAULT,VIRTUAL_DISK,PATH) "
                        "VALUES(?,?,?,?,?,?)");
                    db.AddParameter("source_object_id", vault.GetInt32Value("obj_id"));
                    db.AddParameter("source_class_id", vault.GetInt32Value("class_id"));
                    db.AddParameter("source_path", path);
                    db.AddParameter("vault", instance);
                    db.AddParameter("virtual_disk", disk);
                    db.AddParameter("path", path);
                    db.ExecuteSQL();
                }
            }
        }
    }
    CPlatformCall::Check(transaction.CommitTrans(), "CTransaction::CommitTrans", kFunction);
}

bool CUpgradeVaultStrategy2024::IsUpgraded(CHandlerContext& handlerContext, const std::string& table)
{
    // A layer for the handler context's database type counts the table's rows on the handler
    // context's connection; any count above zero is taken as done.
    const auto layer = CUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    return layer->QueryCount(handlerContext.GetDatabaseConnection(), table) > 0;
}
