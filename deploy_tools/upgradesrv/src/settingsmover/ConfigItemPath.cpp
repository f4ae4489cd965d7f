/*
 * Builds the read and write paths of one configuration-service item from a shared tail, so both
 * address the same item for the same three names.
 */
#include "ConfigItemPath.h"

#include "kel/http.h"

namespace {

std::string ItemPath(const std::string& service, const std::string& directory, const std::string& name)
{
    // Each name is encoded on its own, so a name cannot add or move a segment of the path.
    return "/service_config/service/" + CHttpRequest::EncodePathSegment(service) + "/config_directory/" +
           CHttpRequest::EncodePathSegment(directory) + "/config_name/" + CHttpRequest::EncodePathSegment(name);
}

}  // namespace

std::string CConfigItemPath::Read(const std::string& service, const std::string& directory, const std::string& name)
{
    return "/api/config" + ItemPath(service, directory, name);
}

std::string CConfigItemPath::Write(const std::string& service, const std::string& directory, const std::string& name)
{
    return "/api/config/management" + ItemPath(service, directory, name);
}
