#include "MetaDomain2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaDomain2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::SameName;

std::shared_ptr<CMetaDomain2024> CMetaDomain2024Loader::Load(const std::string& folder, const std::string& name)
{
    const std::string path = META2024_FILE("CMetaDomain2024Loader::Load", folder, "Domain", name);
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode element;
    if (!reader.FindSingleNode("DomainMeta/Domain", element)) {
        META2024_FAIL("CMetaDomain2024Loader::Load", "domain node not exists. domain:" + path,
                      MetaCode2024::XmlNodeNotExist);
    }
    auto domain = std::make_shared<CMetaDomain2024>();
    LoadMetaDomain(element, *domain);
    return domain;
}

void CMetaDomain2024Loader::LoadMetaDomain(const CXmlNode& element, CMetaDomain2024& domain)
{
    std::string value;
    if (!element.ReadAttributeByNoCase("internalName", value)) {
        META2024_FAIL("CMetaDomain2024Loader::LoadMetaDomain", "domain node attribute (internalName) not exists.",
                      MetaCode2024::XmlAttributeNotExist);
    }
    domain.SetInternalName(value);
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        const std::string childName = child.GetNodeName();
        if (SameName(childName, "Behaviors")) {
            for (const std::string& n : LoadNames(child, "Behavior", "internalName")) domain.AddBehavior(n);
        } else if (SameName(childName, "Classes")) {
            for (const std::string& n : LoadNames(child, "Class", "internalName")) domain.AddClass(n);
        } else if (SameName(childName, "Links")) {
            for (const std::string& n : LoadNames(child, "Link", "internalName")) domain.AddLink(n);
        }
    }
}

std::vector<std::string> CMetaDomain2024Loader::LoadNames(const CXmlNode& element, const std::string& child,
                                                          const std::string& attribute)
{
    std::vector<std::string> names;
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode node;
        children.GetNode(i, node);
        if (!SameName(node.GetNodeName(), child)) continue;
        std::string value;
        node.ReadAttributeByNoCase(attribute, value);
        names.push_back(value);
    }
    return names;
}
