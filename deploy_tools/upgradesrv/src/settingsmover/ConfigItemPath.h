#pragma once
// The paths of one item of the platform's configuration service, addressed by
// service, configuration directory and configuration name:
//   read   GET  /api/config/service_config/service/<s>/config_directory/<d>/config_name/<n>
//   write  PUT  /api/config/management/service_config/service/<s>/config_directory/<d>/config_name/<n>
// Each of the three names travels as one percent-encoded path segment: names
// come from mapping files, rule files and template names, and one holding "/"
// or "?" must still address its own item and no other.
#include <string>

class CConfigItemPath {
public:
    static std::string Read(const std::string& service, const std::string& directory, const std::string& name);
    static std::string Write(const std::string& service, const std::string& directory, const std::string& name);
};
