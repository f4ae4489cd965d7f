#pragma once
// The platform services stand-in for tests: listening on a free loopback port,
// its store in a temporary folder, the process-wide platform context's databases
// behind it, and the service-discovery entries of its five services (and of each
// vault instance) synchronised into that context. Construct it after the context
// was pre-initialised (testsupport::PlatformContext does that), since a
// pre-initialisation forgets the entries.
#include "platformservices/ServicesStandIn.h"
#include "testsupport/TempDir.h"

#include <filesystem>
#include <string>
#include <vector>

namespace testsupport {

// One instance "vault01": disk "disk01" with the paths "/vault01/files" and
// "D:\vault01\old", disk "disk02" with "/vault01/more".
std::vector<platformservices::VaultInstance> DefaultVaultInstances();

class PlatformServices {
public:
    explicit PlatformServices(std::vector<platformservices::VaultInstance> vaults = DefaultVaultInstances());
    PlatformServices(const PlatformServices&) = delete;
    PlatformServices& operator=(const PlatformServices&) = delete;

    platformservices::ServicesStandIn& StandIn() { return m_standIn; }
    std::string Address() const { return m_standIn.BaseAddress(); }
    const std::filesystem::path& Store() const { return m_store.Path(); }
    // Synchronises the discovery entries into the context again.
    void SyncDiscovery() const;

private:
    TempDir m_store;
    std::vector<platformservices::VaultInstance> m_vaults;
    platformservices::ServicesStandIn m_standIn;
};

}  // namespace testsupport
