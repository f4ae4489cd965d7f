/*
 * Gathers what the vault steps compare: rows of the 2024 tables read on the migration state's
 * connection, and replies of the configuration and vault services. Each service is found by
 * service discovery with the handler context's labels and then fetched by Get. The readers are
 * independent of one another. CheckVault strings them together: it matches each 2024 vault to an
 * instance, collects the vault's folders, strikes out those its instance's disks offer, and builds
 * its report from what remains.
 */
#include "VaultHelper2024.h"

#include "LoggedFailure.h"
#include "PlatformCall.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/exception.h"
#include "kel/http.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/string.h"

#include <set>

namespace {

// GET of a service path with an empty body; the reply text on success.
std::string Get(CHandlerContext& handlerContext, const std::string& address, const std::string& path,
                const char* function)
{
    std::string reply;
    const CKELStatus status = CHttpRequest::Request(address, "GET", path, handlerContext.GetAuth(), "", reply);
    // The reply text goes into the logged message so the service's own answer is kept with the
    // failure; on success the reply is returned unparsed.
    if (status.Failed()) FailLogged(function, "Request failed.respond=" + reply, status.GetErrorCode());
    return reply;
}

// Items come out of the set sorted and without repeats, with the separator only between them:
// {"/b", "/a"} with ";" gives "/a;/b", and an empty set gives "".
std::string Join(const std::set<std::string>& items, const char* separator)
{
    std::string text;
    for (const std::string& item : items) {
        if (!text.empty()) text += separator;
        text += item;
    }
    return text;
}

}  // namespace

// A linear scan that returns the instance's own spelling, not the vault's: instances {"Main",
// "MAIN"} and name "main" give "Main".
std::string CVaultHelper2024::FindInstance(const std::vector<std::string>& instances, const std::string& vaultName)
{
    for (const std::string& instance : instances)
        if (CStringHelper::StringCompare(instance, vaultName, false) == 0) return instance;
    return std::string();
}

std::vector<std::shared_ptr<CJsonObject>> CVaultHelper2024::GetAllOldVaults(CHandlerContext&,
                                                                            CMigrationState& migrationState)
{
    CDatabaseWrapper db(migrationState.GetDatabaseConnection());
    db.InitializeSQL("select OBJ_ID,CLASS_ID,NAME from t_vault");
    std::vector<std::shared_ptr<CJsonObject>> vaults;
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext()) {
        auto vault = std::make_shared<CJsonObject>();
        vault->SetInt32Value("obj_id", rs.GetInt32Field("obj_id"));
        vault->SetInt32Value("class_id", rs.GetInt32Field("class_id"));
        vault->SetStringValue("name", rs.GetStringField("name"));
        vaults.push_back(std::move(vault));
    }
    return vaults;
}

std::vector<std::string> CVaultHelper2024::GetOldVaultPaths(CHandlerContext&, CMigrationState& migrationState,
                                                            const CJsonObject& vault)
{
    CDatabaseWrapper db(migrationState.GetDatabaseConnection());
    // Links the vault's rows in t_vaultfile (role A) to their files in t_file (role B) by object
    // and class id; distinct keeps each folder once however many files share it.
    db.InitializeSQL(
        "select distinct f.path from t_vaultfile vf inner join t_file f on vf.roleA_id=? and vf.roleA_class_id=? and "
        "vf.roleb_id = f.obj_id and vf.roleb_class_id=f.class_id");
    db.AddParameter("rolea_id", vault.GetInt32Value("obj_id"));
    db.AddParameter("rolea_class_id", vault.GetInt32Value("class_id"));
    std::vector<std::string> paths;
    for (CRecordsetWrapper rs(db.ExecuteSQLResult()); !rs.IsEof(); rs.MoveNext())
        paths.push_back(rs.GetStringField("path"));
    return paths;
}

std::vector<std::string> CVaultHelper2024::GetAllVaultInstance(CHandlerContext& handlerContext)
{
    static const char* const kFunction = "CVaultHelper2024::GetAllVaultInstance";
    std::string address;
    // The configuration service is found first; its address is then used for the GET of the fixed
    // instances path.
    const CKELStatus found = CGlobalContext::Instance().GetSDInterface()->Discover(
        "config", handlerContext.GetAffinityLabel(), handlerContext.GetAntiAffinityLabel(), address);
    CPlatformCall::Check(found, "KELCONTEXT->GetSDInterface()->Discover(config)", kFunction);
    const std::string reply = Get(handlerContext, address, "/api/config/server_config/kind/vaultd/instances", kFunction);
    CJsonObject holder;
    // The reply is read into the holder under the key "instances" and taken back out as a string
    // array, in the service's order.
    holder.CreateArrayFrom(reply, "instances");
    return holder.GetStringArrayValue("instances");
}

CVaultHelper2024::VirtualDiskMap CVaultHelper2024::GetVaultInstanceVirtualDisk(CHandlerContext& handlerContext,
                                                                               const std::string& instance)
{
    static const char* const kFunction = "CVaultHelper2024::GetVaultInstanceVirtualDisk";
    std::string address;
    const CKELStatus found = CGlobalContext::Instance().GetSDInterface()->Discover(
        "vault", handlerContext.GetAffinityLabel(), handlerContext.GetAntiAffinityLabel(), instance, address);
    // Reported on its own: a request to an address nobody gave would only
    // hide which instance is unknown.
    CPlatformCall::Check(found, "KELCONTEXT->GetSDInterface()->Discover(vault, " + instance + ")", kFunction);
    // The instance name is encoded as one path segment of the vault service's path, so the name
    // cannot add segments of its own.
    const std::string reply = Get(
        handlerContext, address, "/api/vault_" + CHttpRequest::EncodePathSegment(instance) + "/virtual_disk", kFunction);
    CJsonObject holder;
    holder.CreateArrayFrom(reply, "virtual_disks");
    VirtualDiskMap disks;
    for (const auto& disk : GetJsonObjectList(holder, "virtual_disks"))
        disks.emplace(disk->GetStringValue("virtual_disk"), disk->GetStringArrayValue("paths"));
    return disks;
}

std::shared_ptr<CJsonObject> CVaultHelper2024::CheckVault(CHandlerContext& handlerContext,
                                                          CMigrationState& migrationState)
{
    static const char* const kFunction = "CVaultHelper2024::CheckVault";
    const auto vaults = GetAllOldVaults(handlerContext, migrationState);
    const std::vector<std::string> instances = GetAllVaultInstance(handlerContext);

    // Names of vaults without an instance keep the order of t_vault; a name listed twice appears
    // twice.
    std::vector<std::string> missingVaults;
    std::map<std::string, std::set<std::string>> missingPaths;  // instance -> folders
    for (const auto& vault : vaults) {
        const std::string name = vault->GetStringValue("name");
        const std::string instance = FindInstance(instances, name);
        if (instance.empty()) {
            KEL_LOG_ERROR(kFunction, "vault instance(" + name + ") is not installed.",
                          CoreMoverCode::VaultInstanceNotFound);
            missingVaults.push_back(name);
            continue;
        }
        std::set<std::string> folders;
        for (std::string path : GetOldVaultPaths(handlerContext, migrationState, *vault)) {
            // 2024 paths are trimmed and blank ones dropped; the set also merges paths that differ
            // only in surrounding blanks.
            CStringHelper::Trim(path);
            if (!path.empty()) folders.insert(path);
        }
        // The instance's own paths count as they are: a blank they carry is
        // part of the folder's name.
        for (const auto& [disk, paths] : GetVaultInstanceVirtualDisk(handlerContext, instance))
            for (const std::string& path : paths) folders.erase(path);
        // Every folder is offered by some disk of the instance, so this vault has no finding.
        if (folders.empty()) continue;
        KEL_LOG_ERROR(kFunction, "vault instance(" + instance + ") path(" + Join(folders, ";") + ") not exists.",
                      CoreMoverCode::VaultInstancePathNotFound);
        // emplace keeps the first entry: with vaults "Data" and "DATA" on instance "data", only
        // the missing folders of the vault met first are reported.
        missingPaths.emplace(instance, std::move(folders));
    }
    // Null only when both lists are empty; any finding above yields a report.
    if (missingVaults.empty() && missingPaths.empty()) return nullptr;

    auto report = std::make_shared<CJsonObject>();
    // Set even when empty, so a report about paths alone still carries "vaults" as an empty array.
    report->SetStringArrayValue("vaults", missingVaults);
    for (const auto& [instance, folders] : missingPaths) {
        // One object is appended to "vault_paths" per instance, in the map's byte order of
        // instance names.
        auto entry = AllocateObjectListValueUniquePtr(*report, "vault_paths");
        entry->SetStringValue("vault", instance);
        entry->SetStringArrayValue("paths", std::vector<std::string>(folders.begin(), folders.end()));
    }
    return report;
}
