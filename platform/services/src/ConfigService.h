#pragma once
// The configuration service: configuration items (service, directory, name) whose
// content is the JSON object last written, and the list of vault instances.
#include "Exchange.h"

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace platformservices {

class ConfigService {
public:
    ConfigService(std::filesystem::path folder, std::vector<std::string> vaultInstances);
    // segments[0..1] are "api", "config".
    Answer Handle(const Exchange& exchange);

private:
    Answer ItemAnswer(const Exchange& exchange, const std::string& service, const std::string& directory,
                      const std::string& name, bool management);

    std::filesystem::path m_folder;
    std::vector<std::string> m_vaultInstances;
    std::mutex m_mutex;
};

}  // namespace platformservices
