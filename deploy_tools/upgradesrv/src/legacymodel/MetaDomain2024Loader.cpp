/*
 * Reads the DomainMeta/Domain node of a domain file into a new CMetaDomain2024. The folder
 * overload builds its own ElementFiles and forwards to the overload that takes a shared
 * ElementFiles, which the dictionary uses for all its loads. The node's internalName is required.
 * Then the Behaviors, Classes and Links children each give the internalName of their Behavior,
 * Class or Link elements, and other children are ignored.
 */
#include "MetaDomain2024Loader.h"

#include "MetaDomain2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::ChildAttributes;
using meta2024::SameName;

namespace {

// Fault records of Load are filed under this name.
constexpr const char* kLoad = "CMetaDomain2024Loader::Load";

}  // namespace

std::shared_ptr<CMetaDomain2024> CMetaDomain2024Loader::Load(const std::string& folder, const std::string& name)
{
    meta2024::ElementFiles files(folder);
    return Load(files, name);
}

std::shared_ptr<CMetaDomain2024> CMetaDomain2024Loader::Load(meta2024::ElementFiles& files, const std::string& name)
{
    const CXmlNode element =
        META2024_ELEMENT_NODE(kLoad, files, "Domain", name, "DomainMeta/Domain", "domain node not exists. domain:");
    auto domain = std::make_shared<CMetaDomain2024>();
    LoadMetaDomain(element, *domain);
    return domain;
}

void CMetaDomain2024Loader::LoadMetaDomain(const CXmlNode& element, CMetaDomain2024& domain)
{
    // The fault text carries no domain name, since the name is the attribute that is missing.
    domain.SetInternalName(META2024_ATTRIBUTE("CMetaDomain2024Loader::LoadMetaDomain", element, "internalName",
                                              "domain node attribute (internalName) not exists."));
    for (const CXmlNode& child : meta2024::ChildElements(element)) {
        const std::string childName = child.GetNodeName();
        if (SameName(childName, "Behaviors")) {
            // Repeats in any letter case are dropped by the domain, which keeps the first
            // spelling.
            for (const std::string& n : ChildAttributes(child, "Behavior", "internalName")) domain.AddBehavior(n);
        } else if (SameName(childName, "Classes")) {
            for (const std::string& n : ChildAttributes(child, "Class", "internalName")) domain.AddClass(n);
        } else if (SameName(childName, "Links")) {
            for (const std::string& n : ChildAttributes(child, "Link", "internalName")) domain.AddLink(n);
        }
    }
}
