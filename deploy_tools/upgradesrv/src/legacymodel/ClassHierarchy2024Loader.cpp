#include "ClassHierarchy2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

std::map<std::string, std::string> CClassHierarchy2024Loader::Load(const std::string& folder)
{
    const std::string path = folder + "/Relationship/ClassHierarchy.xml";
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode hierarchy;
    if (!reader.FindSingleNode("LinkMeta/ClassHierarchy", hierarchy)) {
        META2024_FAIL("CClassHierarchy2024Loader::Load", "ClassHierarchy node not exists. file:" + path,
                      MetaCode2024::XmlNodeNotExist);
    }
    std::map<std::string, std::string> parents;
    CXmlNodeList parentNodes;
    hierarchy.GetChilds(parentNodes);
    for (int32_t i = 0; i < parentNodes.GetLength(); ++i) {
        CXmlNode parentNode;
        parentNodes.GetNode(i, parentNode);
        if (!meta2024::SameName(parentNode.GetNodeName(), "Parent")) continue;
        const std::string parent = meta2024::AttributeOrEmpty(parentNode, "internalName");
        CXmlNodeList childNodes;
        parentNode.GetChilds(childNodes);
        for (int32_t j = 0; j < childNodes.GetLength(); ++j) {
            CXmlNode childNode;
            childNodes.GetNode(j, childNode);
            if (!meta2024::SameName(childNode.GetNodeName(), "Child")) continue;
            parents.emplace(meta2024::LowerKey(childNode.GetNodeValue()), parent);
        }
    }
    return parents;
}
