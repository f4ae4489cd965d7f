#include "MetaBehavior2024Loader.h"

#include "MetaBehavior2024.h"
#include "MetaCodes2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024Loader.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

#include <vector>

using meta2024::SameName;

namespace {

// The three attributes that a behaviour and each of its methods carry.
template <typename Target>
void ReadNames(const char* function, const CXmlNode& element, Target& target)
{
    std::string value;
    if (!element.ReadAttributeByNoCase("internalName", value)) {
        META2024_FAIL(function, "Behavior node attribute (internalName) not exists.",
                      MetaCode2024::XmlAttributeNotExist);
    }
    target.SetInternalName(value);
    const std::string subject = value;
    value.clear();
    if (!element.ReadAttributeByNoCase("displayname", value)) {
        META2024_FAIL(function, "behavior node attribute (dislayName) not exists. behavior:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    target.SetDisplayName(value);
    if (!element.ReadAttributeByNoCase("authorizable", value)) {
        META2024_FAIL(function, "behavior node attribute (authorizable) not exists. behavior:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
}

}  // namespace

std::shared_ptr<CMetaBehavior2024> CMetaBehavior2024Loader::Load(const std::string& folder, const std::string& name)
{
    const std::string path = META2024_FILE("CMetaBehavior2024Loader::Load", folder, "Behavior", name);
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode element;
    if (!reader.FindSingleNode("BehaviorMeta/Behavior", element)) {
        META2024_FAIL("CMetaBehavior2024Loader::Load", "behavior node not exists. behavior:" + path,
                      MetaCode2024::XmlNodeNotExist);
    }
    auto behavior = std::make_shared<CMetaBehavior2024>();
    LoadMetaBehavior(element, *behavior);
    return behavior;
}

void CMetaBehavior2024Loader::LoadMetaBehavior(const CXmlNode& element, CMetaBehavior2024& behavior)
{
    ReadNames("CMetaBehavior2024Loader::LoadMetaBehavior", element, behavior);
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        const std::string childName = child.GetNodeName();
        if (SameName(childName, "Methods")) {
            LoadMethods(child, behavior);
        } else if (SameName(childName, "Properties")) {
            LoadProperties(child, behavior);
        }
    }
}

void CMetaBehavior2024Loader::LoadMethods(const CXmlNode& element, CMetaBehavior2024& behavior)
{
    std::vector<std::shared_ptr<CMetaMethod2024>> methods;
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (SameName(child.GetNodeName(), "Method")) methods.push_back(LoadMetaMethod(child));
    }
    behavior.SetMethods(methods);
}

void CMetaBehavior2024Loader::LoadProperties(const CXmlNode& element, CMetaBehavior2024& behavior)
{
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (SameName(child.GetNodeName(), "Property")) behavior.AddProperty(CMetaProperty2024Loader::Load(child));
    }
}

std::shared_ptr<CMetaMethod2024> CMetaBehavior2024Loader::LoadMetaMethod(const CXmlNode& element)
{
    auto method = std::make_shared<CMetaMethod2024>();
    ReadNames("CMetaBehavior2024Loader::LoadMetaMethod", element, *method);
    return method;
}
