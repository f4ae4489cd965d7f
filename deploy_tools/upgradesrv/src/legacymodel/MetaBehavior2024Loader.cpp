/*
 * Builds a behaviour object from its element file. Load finds the Behavior element through an
 * ElementFiles set, which one load can share across many elements. LoadMetaBehavior then reads the
 * names and walks the children, handing a Methods block to LoadMethods and a Properties block to
 * LoadProperties. Methods carry only the same three attributes as the behaviour. Properties are
 * built by CMetaProperty2024Loader and added through the behaviour's AddProperty.
 */
#include "MetaBehavior2024Loader.h"

#include "MetaBehavior2024.h"
#include "MetaMethod2024.h"
#include "MetaProperty2024Loader.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

#include <vector>

using meta2024::ChildElements;
using meta2024::SameName;

namespace {

// The three attributes that a behaviour and each of its methods carry.
template <typename Target>
void ReadNames(const char* function, const CXmlNode& element, Target& target)
{
    // internalName is read first because the other two fault messages name the element by it.
    const std::string subject = META2024_ATTRIBUTE(function, element, "internalName",
                                                   "Behavior node attribute (internalName) not exists.");
    target.SetInternalName(subject);
    target.SetDisplayName(META2024_ATTRIBUTE(function, element, "displayname",
                                             "behavior node attribute (dislayName) not exists. behavior:" + subject));
    // authorizable only has to be present; its value is not stored.
    META2024_ATTRIBUTE(function, element, "authorizable",
                       "behavior node attribute (authorizable) not exists. behavior:" + subject);
}

}  // namespace

namespace {

constexpr const char* kLoad = "CMetaBehavior2024Loader::Load";

}  // namespace

std::shared_ptr<CMetaBehavior2024> CMetaBehavior2024Loader::Load(const std::string& folder, const std::string& name)
{
    // The folder overload makes a fresh ElementFiles for this one load.
    meta2024::ElementFiles files(folder);
    return Load(files, name);
}

std::shared_ptr<CMetaBehavior2024> CMetaBehavior2024Loader::Load(meta2024::ElementFiles& files, const std::string& name)
{
    const CXmlNode element =
        META2024_ELEMENT_NODE(kLoad, files, "Behavior", name, "BehaviorMeta/Behavior",
                              "behavior node not exists. behavior:");
    auto behavior = std::make_shared<CMetaBehavior2024>();
    LoadMetaBehavior(element, *behavior);
    return behavior;
}

void CMetaBehavior2024Loader::LoadMetaBehavior(const CXmlNode& element, CMetaBehavior2024& behavior)
{
    ReadNames("CMetaBehavior2024Loader::LoadMetaBehavior", element, behavior);
    // Children other than Methods and Properties are ignored. A second Methods block replaces the
    // method list, but its methods also join the index.
    for (const CXmlNode& child : ChildElements(element)) {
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
    // All methods are gathered first, so SetMethods replaces the list once per block.
    for (const CXmlNode& child : ChildElements(element, "Method")) methods.push_back(LoadMetaMethod(child));
    behavior.SetMethods(methods);
}

void CMetaBehavior2024Loader::LoadProperties(const CXmlNode& element, CMetaBehavior2024& behavior)
{
    for (const CXmlNode& child : ChildElements(element, "Property")) {
        behavior.AddProperty(CMetaProperty2024Loader::Load(child));
    }
}

std::shared_ptr<CMetaMethod2024> CMetaBehavior2024Loader::LoadMetaMethod(const CXmlNode& element)
{
    auto method = std::make_shared<CMetaMethod2024>();
    ReadNames("CMetaBehavior2024Loader::LoadMetaMethod", element, *method);
    return method;
}
