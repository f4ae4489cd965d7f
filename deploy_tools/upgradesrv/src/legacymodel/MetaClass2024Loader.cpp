#include "MetaClass2024Loader.h"

#include "MetaClass2024.h"
#include "MetaCodes2024.h"
#include "MetaProperty2024Loader.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::SameName;

namespace {

// Opens the class file and gives its class element and "type" attribute.
void ReadClassElement(const char* function, const std::string& folder, const std::string& name, CXmlReader& reader,
                      CXmlNode& element, std::string& type)
{
    const std::string path = META2024_FILE(function, folder, "Class", name);
    reader.LoadFile(path);
    if (!reader.FindSingleNode("ClassMeta/Class", element)) {
        META2024_FAIL(function, "class node not exists. class:" + path, MetaCode2024::XmlNodeNotExist);
    }
    if (!element.ReadAttributeByNoCase("type", type)) {
        META2024_FAIL(function, "class node attribute (type) not exists. class:" + path,
                      MetaCode2024::XmlAttributeNotExist);
    }
}

}  // namespace

bool CMetaClass2024Loader::IsLookup(const std::string& folder, const std::string& name)
{
    CXmlReader reader;
    CXmlNode element;
    std::string type;
    ReadClassElement("CMetaClass2024Loader::IsLookup", folder, name, reader, element, type);
    return type == "1";
}

std::shared_ptr<CMetaClass2024> CMetaClass2024Loader::Load(const std::string& folder, const std::string& name)
{
    CXmlReader reader;
    CXmlNode element;
    std::string type;
    ReadClassElement("CMetaClass2024Loader::Load", folder, name, reader, element, type);
    if (type == "1") {
        META2024_FAIL("CMetaClass2024Loader::Load", "class is lookup. class:" + folder + "/Class/" + name + ".xml",
                      MetaCode2024::InvalidData);
    }
    auto metaClass = std::make_shared<CMetaClass2024>();
    LoadMetaClass(element, *metaClass);
    return metaClass;
}

void CMetaClass2024Loader::LoadMetaClass(const CXmlNode& element, CMetaClass2024& metaClass)
{
    const char* function = "CMetaClass2024Loader::LoadMetaClass";
    std::string value;
    if (!element.ReadAttributeByNoCase("internalName", value)) {
        META2024_FAIL(function, "class node attribute (internalName) not exists.", MetaCode2024::XmlAttributeNotExist);
    }
    metaClass.SetInternalName(value);
    const std::string subject = value;
    value.clear();
    if (!element.ReadAttributeByNoCase("displayname", value)) {
        META2024_FAIL(function, "class node attribute (displayname) not exists.", MetaCode2024::XmlAttributeNotExist);
    }
    metaClass.SetDisplayName(value);
    value.clear();
    if (!element.ReadAttributeByNoCase("classid", value)) {
        META2024_FAIL(function, "class node attribute (classid) not exists. class:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    metaClass.SetClassId(static_cast<uint32_t>(meta2024::ParseInt32(value)));
    value.clear();
    if (!element.ReadAttributeByNoCase("table", value)) {
        META2024_FAIL(function, "class node attribute (table) not exists. class:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    metaClass.SetTableName(value);
    value.clear();
    if (!element.ReadAttributeByNoCase("recycleable", value)) {
        META2024_FAIL(function, "class node attribute (recycleable) not exists. class:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    if (!element.ReadAttributeByNoCase("authorizable", value)) {
        META2024_FAIL(function, "class node attribute (authorizable) not exists. class:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }

    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        const std::string childName = child.GetNodeName();
        if (SameName(childName, "Behaviors")) {
            LoadBehaviors(child, metaClass);
        } else if (SameName(childName, "Properties")) {
            LoadProperties(child, metaClass);
        }
    }
}

void CMetaClass2024Loader::LoadBehaviors(const CXmlNode& element, CMetaClass2024& metaClass)
{
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (SameName(child.GetNodeName(), "Behavior")) {
            metaClass.AddBehavior(meta2024::AttributeOrEmpty(child, "internalName"));
        }
    }
}

void CMetaClass2024Loader::LoadProperties(const CXmlNode& element, CMetaClass2024& metaClass)
{
    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (SameName(child.GetNodeName(), "Property")) metaClass.AddProperty(CMetaProperty2024Loader::Load(child));
    }
}
