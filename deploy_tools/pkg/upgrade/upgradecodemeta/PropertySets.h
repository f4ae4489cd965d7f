#pragma once
// The custom properties of one code-management class or link gathered into a
// property set named after the new class or link ("<name>_upgrade_propertyset"),
// and the class or link given that set as a customised element of owner type 1.
// For a class, a mapping file that copies each custom field unchanged is also
// written to the output folder, for the coding-rule data migration.
//
// Records go on the run's lists only; the output file is written at once.
// Failures are logged and returned; they stop the run.
#include "deploy_tools/pkg/upgrade/upgradecodemeta/ConfigFiles.h"
#include "deploy_tools/pkg/upgrade/upgradecodemeta/RunState.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace upgradecodemeta {

// The 2024 code-request links and the new links they become, in the order handled.
inline const std::vector<std::pair<std::string, std::string>> kRequestLinks = {
    {"MDMChangeRequestLink", "code_change_request_to_item"},
    {"MDMRequestLink", "code_request_to_item"},
};

// The shipped and the uploaded definition of one 2024 class or link, read in
// that order. A missing file is logged and gives none; a status or read
// failure is returned; an XML failure is logged "error unmarshalling XML:" and
// what was read before it is used.
Result<std::optional<std::pair<Class, Class>>> readDefinitions(RunState& run, const std::string& shippedPath,
                                                               const std::string& clientPath, bool link);

// The custom properties of the uploaded definition (GetRequestUpgradeProp for
// each of its properties against the shipped one), in the order found.
Result<std::vector<std::string>> requestCustomProperties(RunState& run, const Class& shipped, const Class& client);

// Queues the set of the new class and customises the class, and writes
// outputFolder + newClass + ".json". An empty property list does nothing. The
// class must be in the store when its set is new.
Error StoreProSetAndCustomedClass(RunState& run, const std::string& outputFolder,
                                  const std::vector<std::string>& propertyList, const std::string& fromClass,
                                  const std::string& newClass);

// The same for the two code-request links, from the link files of the shipped
// and the uploaded metadata folders; no file is written.
Error upgradeRequsetLinkMeta(RunState& run, const std::string& shippedFolder, const std::string& clientFolder);

// The text of a class mapping output file.
Result<std::string> classMappingText(const std::string& fromClass, const std::string& newClass,
                                     const std::vector<std::string>& propertyList);

}  // namespace upgradecodemeta
