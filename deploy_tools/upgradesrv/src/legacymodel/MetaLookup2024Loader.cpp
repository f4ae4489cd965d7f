/*
 * Reads a lookup from a class file. Load gets the class element, its path and its type text from
 * CMetaClass2024Loader::ReadClassElement, refuses any type but "1", and hands the element to
 * LoadElement. LoadMetaLookup then requires "internalName" and "classid" and adds every
 * "LookupItem" of every "Lookup" child.
 */
#include "MetaLookup2024Loader.h"

#include "MetaClass2024Loader.h"
#include "MetaCodes2024.h"
#include "MetaLookup2024.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::AttributeOrEmpty;
using meta2024::ChildElements;

std::shared_ptr<CMetaLookup2024> CMetaLookup2024Loader::Load(const std::string& folder, const std::string& name)
{
    const char* function = "CMetaLookup2024Loader::Load";
    std::string path;
    std::string type;
    const CXmlNode element = CMetaClass2024Loader::ReadClassElement(function, folder, name, path, type);
    // The type is compared as exact text, so " 1" or "01" is refused as well.
    if (type != "1") META2024_FAIL(function, "class is not lookup. class:" + path, MetaCode2024::InvalidData);
    return LoadElement(element);
}

std::shared_ptr<CMetaLookup2024> CMetaLookup2024Loader::LoadElement(const CXmlNode& element)
{
    auto lookup = std::make_shared<CMetaLookup2024>();
    LoadMetaLookup(element, *lookup);
    return lookup;
}

void CMetaLookup2024Loader::LoadMetaLookup(const CXmlNode& element, CMetaLookup2024& lookup)
{
    const char* function = "CMetaLookup2024Loader::LoadMetaLookup";
    const std::string subject =
        META2024_ATTRIBUTE(function, element, "internalName", "class node attribute (internalName) not exists.");
    lookup.SetInternalName(subject);
    const std::string classId =
        META2024_ATTRIBUTE(function, element, "classid", "class node attribute (classid) not exists. class:" + subject);
    // ParseInt32 throws std::invalid_argument for non-numeric text and std::out_of_range outside
    // the int32 range.
    lookup.SetClassId(meta2024::ParseInt32(classId));

    for (const CXmlNode& items : ChildElements(element, "Lookup")) {
        for (const CXmlNode& item : ChildElements(items, "LookupItem")) {
            // Empty index text is refused by ParseInt32 with std::invalid_argument, which ends the
            // whole load.
            const int32_t index = meta2024::ParseInt32(AttributeOrEmpty(item, "index"));
            // Items are added in file order, so for a repeated index or value the first item in
            // the file is the one kept.
            lookup.SetLookupItem(index, AttributeOrEmpty(item, "value"), AttributeOrEmpty(item, "description"));
        }
    }
}
