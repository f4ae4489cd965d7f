#include "MetaLookup2024Loader.h"

#include "MetaCodes2024.h"
#include "MetaLookup2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::AttributeOrEmpty;
using meta2024::SameName;

std::shared_ptr<CMetaLookup2024> CMetaLookup2024Loader::Load(const std::string& folder, const std::string& name)
{
    const char* function = "CMetaLookup2024Loader::Load";
    const std::string path = META2024_FILE(function, folder, "Class", name);
    CXmlReader reader;
    reader.LoadFile(path);
    CXmlNode element;
    if (!reader.FindSingleNode("ClassMeta/Class", element)) {
        META2024_FAIL(function, "class node not exists. class:" + path, MetaCode2024::XmlNodeNotExist);
    }
    std::string type;
    if (!element.ReadAttributeByNoCase("type", type)) {
        META2024_FAIL(function, "class node attribute (type) not exists. class:" + path,
                      MetaCode2024::XmlAttributeNotExist);
    }
    if (type != "1") META2024_FAIL(function, "class is not lookup. class:" + path, MetaCode2024::InvalidData);
    auto lookup = std::make_shared<CMetaLookup2024>();
    LoadMetaLookup(element, *lookup);
    return lookup;
}

void CMetaLookup2024Loader::LoadMetaLookup(const CXmlNode& element, CMetaLookup2024& lookup)
{
    const char* function = "CMetaLookup2024Loader::LoadMetaLookup";
    std::string value;
    if (!element.ReadAttributeByNoCase("internalName", value)) {
        META2024_FAIL(function, "class node attribute (internalName) not exists.", MetaCode2024::XmlAttributeNotExist);
    }
    lookup.SetInternalName(value);
    const std::string subject = value;
    value.clear();
    if (!element.ReadAttributeByNoCase("classid", value)) {
        META2024_FAIL(function, "class node attribute (classid) not exists. class:" + subject,
                      MetaCode2024::XmlAttributeNotExist);
    }
    lookup.SetClassId(meta2024::ParseInt32(value));

    CXmlNodeList children;
    element.GetChilds(children);
    for (int32_t i = 0; i < children.GetLength(); ++i) {
        CXmlNode child;
        children.GetNode(i, child);
        if (!SameName(child.GetNodeName(), "Lookup")) continue;
        CXmlNodeList items;
        child.GetChilds(items);
        for (int32_t j = 0; j < items.GetLength(); ++j) {
            CXmlNode item;
            items.GetNode(j, item);
            if (!SameName(item.GetNodeName(), "LookupItem")) continue;
            const int32_t index = meta2024::ParseInt32(AttributeOrEmpty(item, "index"));
            const std::string itemValue = AttributeOrEmpty(item, "value");
            const std::string description = AttributeOrEmpty(item, "description");
            lookup.SetLookupItem(index, itemValue, description);
        }
    }
}
