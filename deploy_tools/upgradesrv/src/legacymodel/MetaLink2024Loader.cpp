#include "MetaLink2024Loader.h"

#include "MetaClass2024Loader.h"
#include "MetaCodes2024.h"
#include "MetaLink2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::AttributeOrEmpty;
using meta2024::SameName;

std::shared_ptr<CMetaLink2024> CMetaLink2024Loader::Load(const std::string& folder, const std::string& name)
{
    const std::string path = META2024_FILE("CMetaLink2024Loader::Load", folder, "Relationship", name);
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode element;
    if (!reader.FindSingleNode("LinkMeta/Link", element)) {
        META2024_FAIL("CMetaLink2024Loader::Load", "link node not exists. link:" + path, MetaCode2024::XmlNodeNotExist);
    }
    auto link = std::make_shared<CMetaLink2024>();
    LoadMetaLink(element, *link);
    return link;
}

void CMetaLink2024Loader::LoadMetaLink(const CXmlNode& element, CMetaLink2024& link)
{
    const char* function = "CMetaLink2024Loader::LoadMetaLink";
    std::string value;
    if (!element.ReadAttributeByNoCase("internalName", value)) {
        META2024_FAIL(function, "link node attribute (internalName) not exists.", MetaCode2024::XmlAttributeNotExist);
    }
    link.SetInternalName(value);
    const std::string subject = value;
    value.clear();
    if (!element.ReadAttributeByNoCase("displayname", value)) {
        META2024_FAIL(function, "link node attribute (displayname) not exists.", MetaCode2024::XmlAttributeNotExist);
    }
    link.SetDisplayName(value);
    value.clear();
    if (!element.ReadAttributeByNoCase("classid", value)) {
        META2024_FAIL(function, "link node attribute (classid) not exists. link:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    link.SetClassId(static_cast<uint32_t>(meta2024::ParseInt32(value)));
    value.clear();
    if (!element.ReadAttributeByNoCase("table", value)) {
        META2024_FAIL(function, "link node attribute (table) not exists. link:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    link.SetTableName(value);

    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        const std::string childName = child.GetNodeName();
        if (SameName(childName, "Behaviors")) {
            CMetaClass2024Loader::LoadBehaviors(child, link);
        } else if (SameName(childName, "Properties")) {
            CMetaClass2024Loader::LoadProperties(child, link);
        } else if (SameName(childName, "Relationship")) {
            const std::string classA = AttributeOrEmpty(child, "ClassA");
            const std::string roleA = AttributeOrEmpty(child, "roleA");
            const std::string classB = AttributeOrEmpty(child, "classB");
            const std::string roleB = AttributeOrEmpty(child, "roleB");
            link.SetRoleAClassName(classA);
            link.SetRoleA(roleA);
            link.SetRoleBClassName(classB);
            link.SetRoleB(roleB);
        }
    }
}
