#include "testsupport/PlatformServices.h"

#include "kel/context.h"

#include <stdexcept>

namespace testsupport {
namespace {

platformservices::Settings StandInSettings(const std::filesystem::path& store,
                                           const std::vector<platformservices::VaultInstance>& vaults)
{
    platformservices::Settings settings;
    settings.storeFolder = store.string();
    settings.vaultInstances = vaults;
    platformservices::UseEngineDatabases(settings);
    return settings;
}

}  // namespace

std::vector<platformservices::VaultInstance> DefaultVaultInstances()
{
    return {{"vault01", {{"disk01", {"/vault01/files", "D:\\vault01\\old"}}, {"disk02", {"/vault01/more"}}}}};
}

PlatformServices::PlatformServices(std::vector<platformservices::VaultInstance> vaults)
    : m_store("services"), m_vaults(std::move(vaults)), m_standIn(StandInSettings(m_store.Path(), m_vaults))
{
    m_standIn.Start("127.0.0.1", 0);
    SyncDiscovery();
}

void PlatformServices::SyncDiscovery() const
{
    CGlobalContext& global = CGlobalContext::Instance();
    auto sync = [&](const std::string& key) {
        // Any failed synchronisation throws with the key, which aborts construction part way
        // through registration.
        if (global.SyncSD(key, Address()).Failed()) throw std::runtime_error("cannot synchronise " + key);
    };
    for (const char* service : {"config", "meta", "persistence", "workflow_meta"})
        sync(std::string("/vorn/plm/services/") + service + "/127.0.0.1");
    for (const auto& vault : m_vaults) sync("/vorn/plm/services/vault/" + vault.name);
}

}  // namespace testsupport
