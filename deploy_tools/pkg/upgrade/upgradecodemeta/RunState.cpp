/*
 * Keeps the run's register of names already queued, per kind and without regard to case. It also
 * builds the version folder's paths, each ending in "/" so callers append file names directly.
 */
#include "deploy_tools/pkg/upgrade/upgradecodemeta/RunState.h"

#include "deploy_tools/pkg/setupkit/utils/Text.h"

namespace upgradecodemeta {

namespace {
// Names of any other kind are never registered, so isUpgraded for them always gives false.
const std::set<std::string> kTrackedKinds = {"lookup", "property", "property_set", "class", "link"};
}

bool RunState::isUpgraded(const std::string& name, const std::string& metaType) const
{
    auto it = m_upgradedNames.find(metaType);
    return it != m_upgradedNames.end() && it->second.count(setupkit::utils::ToLower(name)) > 0;
}

void RunState::addUpgraded(const std::string& name, const std::string& metaType)
{
    // Lower-casing on both insert and lookup makes "Code" and "code" the same entry.
    if (kTrackedKinds.count(metaType)) m_upgradedNames[metaType].insert(setupkit::utils::ToLower(name));
}

std::string RunState::ClientMetaFolder() const
{
    return versionFolder + "/client/client_config/Cfg/" + language + "/GlobalCfg/PlatformCfg/Meta/";
}
std::string RunState::ShippedMetaFolder() const { return versionFolder + "/meta/"; }
std::string RunState::ModuleCfgFolder() const
{
    return versionFolder + "/client/client_config/Cfg/" + language + "/GlobalCfg/ModuleCfg/MDMgr/";
}
std::string RunState::MappingFolder() const { return versionFolder + "/codemanagement/upgrade_strategy/"; }
std::string RunState::OutputFolder() const { return versionFolder + "/codemanagement/upgrade_custom_strategy/"; }

}  // namespace upgradecodemeta
