#pragma once
// What the vault steps need to know of both installations: the vaults of the
// 2024 database and the folder paths their files use, the vault-service
// instances the configuration service lists, and the virtual disks (with
// their paths) each instance offers.
//
//   CVaultHelper2024 helper;
//   std::shared_ptr<CJsonObject> report = helper.CheckVault(handlerContext, migrationState);
//   if (report) ...  // {"vaults": [...], "vault_paths": [{"vault", "paths": [...]}, ...]}
//
// A 2024 vault matches the first instance whose name compares equal to its own
// (letter case ignored). The 2024 tables are read on the migration state's
// connection; the services are found through the platform's service discovery
// with the handler context's labels and asked with its authorisation.
//
// Failures are CKELException: a failed discovery or request writes an
// "errormsg" record ("KELCONTEXT->GetSDInterface()->Discover(...)", "Request
// failed.respond=" + reply) and throws the platform status's code; database
// and JSON errors pass through as the platform raises them. Everything here
// only reads.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class CHandlerContext;
class CJsonObject;
class CMigrationState;

namespace CoreMoverCode {
// A 2024 vault without a vault-service instance of its name.
constexpr int32_t VaultInstanceNotFound = static_cast<int32_t>(0xA4C0002B);
// A folder of a 2024 vault that no virtual disk of its instance offers.
constexpr int32_t VaultInstancePathNotFound = static_cast<int32_t>(0xA4C00049);
}  // namespace CoreMoverCode

class CVaultHelper2024 {
public:
    // Virtual-disk name -> its paths in the order the vault service gave them;
    // keys in byte order, a disk named twice keeps its first paths.
    using VirtualDiskMap = std::map<std::string, std::vector<std::string>>;

    // Null when every 2024 vault has an instance and every folder of a
    // matched vault is a path of one of the instance's virtual disks.
    // Otherwise {"vaults": names of the vaults without an instance (always
    // there, maybe empty)} and, when an instance lacks paths, "vault_paths":
    // one {"vault": instance, "paths": missing folders in byte order} per
    // instance in byte order (the first vault with missing paths counts). Each
    // finding also writes its "errormsg" record; none of them throws.
    std::shared_ptr<CJsonObject> CheckVault(CHandlerContext& handlerContext, CMigrationState& migrationState);
    // The instance names in the configuration service's order.
    std::vector<std::string> GetAllVaultInstance(CHandlerContext& handlerContext);
    // One {"obj_id", "class_id", "name"} per row of the 2024 table t_vault.
    std::vector<std::shared_ptr<CJsonObject>> GetAllOldVaults(CHandlerContext& handlerContext,
                                                              CMigrationState& migrationState);
    VirtualDiskMap GetVaultInstanceVirtualDisk(CHandlerContext& handlerContext, const std::string& instance);
    // The distinct folder paths of the files the 2024 vault holds.
    std::vector<std::string> GetOldVaultPaths(CHandlerContext& handlerContext, CMigrationState& migrationState,
                                              const CJsonObject& vault);

    // The instance a 2024 vault name matches; "" when none does (an empty
    // name never matches).
    static std::string FindInstance(const std::vector<std::string>& instances, const std::string& vaultName);
};
