/*
 * Builds a link from "Relationship/<name>.xml". Load(folder) makes a single-use ElementFiles and
 * forwards to Load(files), which takes the "LinkMeta/Link" node through META2024_ELEMENT_NODE and
 * fills a new link. LoadMetaLink first reads the shared class attributes, then offers each child
 * to the class loader before treating a "Relationship" child as the role data.
 */
#include "MetaLink2024Loader.h"

#include "MetaClass2024Loader.h"
#include "MetaLink2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

namespace {

constexpr const char* kLoad = "CMetaLink2024Loader::Load";

}  // namespace

std::shared_ptr<CMetaLink2024> CMetaLink2024Loader::Load(const std::string& folder, const std::string& name)
{
    meta2024::ElementFiles files(folder);
    return Load(files, name);
}

std::shared_ptr<CMetaLink2024> CMetaLink2024Loader::Load(meta2024::ElementFiles& files, const std::string& name)
{
    const CXmlNode element =
        META2024_ELEMENT_NODE(kLoad, files, "Relationship", name, "LinkMeta/Link", "link node not exists. link:");
    auto link = std::make_shared<CMetaLink2024>();
    LoadMetaLink(element, *link);
    return link;
}

void CMetaLink2024Loader::LoadMetaLink(const CXmlNode& element, CMetaLink2024& link)
{
    CMetaClass2024Loader::LoadClassAttributes("CMetaLink2024Loader::LoadMetaLink", "link", element, link, {});
    // A child the class loader handles is skipped here, so a "Relationship" child is read only if
    // LoadClassChild declines it.
    for (const CXmlNode& child : meta2024::ChildElements(element)) {
        if (CMetaClass2024Loader::LoadClassChild(child, link)) continue;
        if (meta2024::SameName(child.GetNodeNameView(), "Relationship")) {
            static const char* const kRoles[] = {"ClassA", "roleA", "classB", "roleB"};
            // The four values arrive in kRoles order, so index 0 is "ClassA" and index 3 is
            // "roleB"; reordering kRoles changes which setter gets which text.
            const meta2024::Attributes<4> roles(child, kRoles);
            // With several "Relationship" children, each overwrites all four fields, so the last
            // one wins.
            link.SetRoleAClassName(std::string(roles[0]));
            link.SetRoleA(std::string(roles[1]));
            link.SetRoleBClassName(std::string(roles[2]));
            link.SetRoleB(std::string(roles[3]));
        }
    }
}
