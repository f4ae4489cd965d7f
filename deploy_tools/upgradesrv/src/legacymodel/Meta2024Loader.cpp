#include "Meta2024Loader.h"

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
    const CXmlNode sectionNode = META2024_NODE(function, folder + "/Meta.xml", section, missingText);
    return meta2024::ChildAttributes(sectionNode, entry, "internalName");
}
