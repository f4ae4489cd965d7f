#include "MetaLink2024Loader.h"

#include "MetaClass2024Loader.h"
#include "MetaLink2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::AttributeOrEmpty;

std::shared_ptr<CMetaLink2024> CMetaLink2024Loader::Load(const std::string& folder, const std::string& name)
{
    const char* function = "CMetaLink2024Loader::Load";
    const CXmlNode element = META2024_NODE(function, META2024_FILE(function, folder, "Relationship", name),
                                           "LinkMeta/Link", "link node not exists. link:");
    auto link = std::make_shared<CMetaLink2024>();
    LoadMetaLink(element, *link);
    return link;
}

void CMetaLink2024Loader::LoadMetaLink(const CXmlNode& element, CMetaLink2024& link)
{
    CMetaClass2024Loader::LoadClassAttributes("CMetaLink2024Loader::LoadMetaLink", "link", element, link, {});
    for (const CXmlNode& child : meta2024::ChildElements(element)) {
        if (CMetaClass2024Loader::LoadClassChild(child, link)) continue;
        if (meta2024::SameName(child.GetNodeName(), "Relationship")) {
            link.SetRoleAClassName(AttributeOrEmpty(child, "ClassA"));
            link.SetRoleA(AttributeOrEmpty(child, "roleA"));
            link.SetRoleBClassName(AttributeOrEmpty(child, "classB"));
            link.SetRoleB(AttributeOrEmpty(child, "roleB"));
        }
    }
}
