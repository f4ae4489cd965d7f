#include "Meta2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

std::vector<std::string> CMeta2024Loader::LoadClasses(const std::string& folder)
{
    return LoadNames(folder, "Meta/CommonClasses", "Class", "CommonClasses node not exists. file:",
                     "CMeta2024Loader::LoadClasses");
}

std::vector<std::string> CMeta2024Loader::LoadLinks(const std::string& folder)
{
    return LoadNames(folder, "Meta/CommonRelationships", "Relationship", "CommonRelationships node not exists. file:",
                     "CMeta2024Loader::LoadLinks");
}

std::vector<std::string> CMeta2024Loader::LoadBehaviors(const std::string& folder)
{
    return LoadNames(folder, "Meta/CommonBehaviors", "Behavior", "CommonBehaviors node not exists. file:",
                     "CMeta2024Loader::LoadBehaviors");
}

std::vector<std::string> CMeta2024Loader::LoadDomains(const std::string& folder)
{
    return LoadNames(folder, "Meta/Domains", "Domain", "Domains node not exists. file:", "CMeta2024Loader::LoadDomains");
}

std::vector<std::string> CMeta2024Loader::LoadNames(const std::string& folder, const char* section, const char* entry,
                                                    const char* missingText, const char* function)
{
    const std::string path = folder + "/Meta.xml";
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode sectionNode;
    if (!reader.FindSingleNode(section, sectionNode)) {
        META2024_FAIL(function, missingText + path, MetaCode2024::XmlNodeNotExist);
    }
    std::vector<std::string> names;
    CXmlNodeList children;
    sectionNode.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (!meta2024::SameName(child.GetNodeName(), entry)) continue;
        names.push_back(meta2024::AttributeOrEmpty(child, "internalName"));
    }
    return names;
}
