/*
 * Reads the parent class of each child class from a metadata folder's class hierarchy file and
 * returns a map keyed by the lower-cased child name.
 */
#include "ClassHierarchy2024Loader.h"

#include "MetaSupport2024.h"
#include "kel/xml.h"

std::map<std::string, std::string> CClassHierarchy2024Loader::Load(const std::string& folder)
{
    const CXmlNode hierarchy =
        META2024_NODE("CClassHierarchy2024Loader::Load", folder + "/Relationship/ClassHierarchy.xml",
                      "LinkMeta/ClassHierarchy", "ClassHierarchy node not exists. file:");
    std::map<std::string, std::string> parents;
    for (const CXmlNode& parentNode : meta2024::ChildElements(hierarchy, "Parent")) {
        const std::string parent = meta2024::AttributeOrEmpty(parentNode, "internalName");
        for (const CXmlNode& childNode : meta2024::ChildElements(parentNode, "Child")) {
            // emplace leaves a key that is already there alone, which is why an earlier parent of
            // a repeated child is kept.
            parents.emplace(meta2024::LowerKey(childNode.GetNodeValue()), parent);
        }
    }
    return parents;
}
