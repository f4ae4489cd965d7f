#pragma once
// The vault service of every configured instance: its virtual disks, and the
// stored files in a folder per virtual disk and path.
#include "Exchange.h"

#include "platformservices/ServicesStandIn.h"

#include <filesystem>
#include <mutex>
#include <vector>

namespace platformservices {

class VaultService {
public:
    VaultService(std::filesystem::path folder, std::vector<VaultInstance> instances);
    // segments[0] is "api", segments[1] "vault_<instance>".
    Answer Handle(const Exchange& exchange);

private:
    Answer FileAnswer(const Exchange& exchange, const VaultInstance& instance, const std::string& disk,
                      const std::string& path, const std::string& fileName);

    std::filesystem::path m_folder;
    std::vector<VaultInstance> m_instances;
    std::mutex m_mutex;
};

}  // namespace platformservices
