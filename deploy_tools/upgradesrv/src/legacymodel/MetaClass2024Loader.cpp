/*
 * Turns the class files of a metadata folder into CMetaClass2024 objects. ReadClassElement opens a
 * file and hands its reader to ReadClassElementAt. That step takes the ClassMeta/Class node and
 * its required "type" attribute, where "1" marks a lookup, and IsLookup, Load and
 * ReadClassFileOnce all go through it. LoadElement then builds the class: LoadClassAttributes
 * reads its names, id and table and checks further required attributes, and LoadClassChild reads
 * its Behaviors and Properties children. ReadClassFileOnce serves a load that walks many names,
 * skipping any file whose path the caller's set already holds.
 */
#include "MetaClass2024Loader.h"

#include "MetaClass2024.h"
#include "MetaCodes2024.h"
#include "MetaProperty2024Loader.h"
#include "MetaSupport2024.h"
#include "kel/xml.h"

using meta2024::ChildElements;
using meta2024::SameName;

namespace {

// Shared by IsLookup and ReadClassFileOnce, so faults from either are logged under the IsLookup
// name.
constexpr const char* kIsLookup = "CMetaClass2024Loader::IsLookup";

}  // namespace

CXmlNode CMetaClass2024Loader::ReadClassElement(const char* function, const std::string& folder,
                                                const std::string& name, std::string& path, std::string& type)
{
    // A new ElementFiles is made for each call, so nothing read here is kept for a later IsLookup
    // or Load of the same name.
    meta2024::ElementFiles files(folder);
    CXmlReader reader;
    path = META2024_ELEMENT_FILE(function, files, "Class", name, reader);
    return ReadClassElementAt(function, reader, path, type);
}

CXmlNode CMetaClass2024Loader::ReadClassElementAt(const char* function, const CXmlReader& reader,
                                                  const std::string& path, std::string& type)
{
    const CXmlNode element =
        META2024_READER_NODE(function, reader, path, "ClassMeta/Class", "class node not exists. class:");
    // The fault text names the file path, not the class, because the class's own name has not been
    // read yet.
    type = META2024_ATTRIBUTE(function, element, "type", "class node attribute (type) not exists. class:" + path);
    return element;
}

bool CMetaClass2024Loader::IsLookup(const std::string& folder, const std::string& name)
{
    std::string path;
    std::string type;
    ReadClassElement(kIsLookup, folder, name, path, type);
    // Only the exact text "1" counts, so "0", "01" or any other value means an ordinary class.
    return type == "1";
}

bool CMetaClass2024Loader::ReadClassFileOnce(meta2024::ElementFiles& files, const std::string& name,
                                             std::unordered_set<std::string>& read, CXmlNode& element, bool& lookup)
{
    CXmlReader reader;
    std::string path;
    // When `read` already holds this file's path, LoadOnce reports false and `element` and
    // `lookup` are left as the caller passed them.
    if (!files.LoadOnce(__FILE__, __LINE__, kIsLookup, "Class", name, reader, path, &read)) return false;
    std::string type;
    element = ReadClassElementAt(kIsLookup, reader, path, type);
    lookup = type == "1";
    return true;
}

std::shared_ptr<CMetaClass2024> CMetaClass2024Loader::LoadElement(const CXmlNode& element)
{
    auto metaClass = std::make_shared<CMetaClass2024>();
    LoadMetaClass(element, *metaClass);
    return metaClass;
}

std::shared_ptr<CMetaClass2024> CMetaClass2024Loader::Load(const std::string& folder, const std::string& name)
{
    std::string path;
    std::string type;
    const CXmlNode element = ReadClassElement("CMetaClass2024Loader::Load", folder, name, path, type);
    if (type == "1") {
        // META2024_FAIL throws, so a lookup file never reaches LoadElement.
        META2024_FAIL("CMetaClass2024Loader::Load", "class is lookup. class:" + path, MetaCode2024::InvalidData);
    }
    return LoadElement(element);
}

void CMetaClass2024Loader::LoadClassAttributes(const char* function, const char* kind, const CXmlNode& element,
                                               CMetaClass2024& metaClass, std::initializer_list<const char*> required)
{
    enum { kInternalName, kDisplayName, kClassId, kTable, kRequired };
    constexpr size_t kMost = 8;
    // Aggregate initialisation leaves slots four to seven null until `required` fills them.
    const char* names[kMost] = {"internalName", "displayname", "classid", "table"};
    // Names from `required` go in from slot kRequired on, and any past the eighth slot are
    // dropped, so at most four extra names are checked; LoadMetaClass's two names leave count at
    // 6.
    size_t count = kRequired;
    for (const char* attribute : required) {
        if (count < kMost) names[count++] = attribute;
    }
    const meta2024::Attributes<kMost> attributes(element, names, count);
    // "class node attribute (table) not exists. class:Part"; the two name texts
    // stop at "exists.".
    const auto missing = [kind](const char* attribute) {
        return std::string(kind) + " node attribute (" + attribute + ") not exists.";
    };
    std::string subject(META2024_REQUIRED(function, attributes, kInternalName, missing("internalName")));
    metaClass.SetInternalName(subject);
    metaClass.SetDisplayName(
        std::string(META2024_REQUIRED(function, attributes, kDisplayName, missing("displayname"))));
    // `subject` is captured by reference, so the later texts end in the internal name, e.g. "class
    // node attribute (table) not exists. class:Part".
    const auto of = [&] { return std::string(" ") + kind + ":" + subject; };
    const std::string_view classId = META2024_REQUIRED(function, attributes, kClassId, missing("classid") + of());
    // The id is parsed as signed and kept as unsigned, so a text of "-1" becomes 4294967295.
    metaClass.SetClassId(static_cast<uint32_t>(meta2024::ParseInt32(classId)));
    metaClass.SetTableName(std::string(META2024_REQUIRED(function, attributes, kTable, missing("table") + of())));
    // The extra attributes are only checked for presence; their values are not stored.
    for (size_t i = kRequired; i < count; ++i) {
        META2024_REQUIRED(function, attributes, i, missing(names[i]) + of());
    }
}

void CMetaClass2024Loader::LoadMetaClass(const CXmlNode& element, CMetaClass2024& metaClass)
{
    // A class element must also carry "recycleable" and "authorizable", which are checked but not
    // kept.
    LoadClassAttributes("CMetaClass2024Loader::LoadMetaClass", "class", element, metaClass,
                        {"recycleable", "authorizable"});
    // LoadClassChild's result is dropped here, so children of any other name are skipped without a
    // fault.
    for (const CXmlNode& child : ChildElements(element)) LoadClassChild(child, metaClass);
}

bool CMetaClass2024Loader::LoadClassChild(const CXmlNode& child, CMetaClass2024& metaClass)
{
    const std::string_view childName = child.GetNodeNameView();
    // Only the behaviour names are stored here; the dictionary attaches the behaviour objects when
    // it completes the class.
    if (SameName(childName, "Behaviors")) {
        for (const CXmlNode& behavior : ChildElements(child, "Behavior")) {
            metaClass.AddBehavior(meta2024::AttributeOrEmpty(behavior, "internalName"));
        }
        return true;
    }
    if (SameName(childName, "Properties")) {
        CXmlNodeList children;
        child.GetChilds(children);
        // The reserve counts every child node, not just Property elements, so it can exceed the
        // number of properties added.
        metaClass.ReserveProperties(static_cast<size_t>(children.GetLength()));
        CXmlNode property;
        // GetNode reports false past the last index, which ends the walk.
        for (int32_t i = 0; children.GetNode(i, property); ++i) {
            if (SameName(property.GetNodeNameView(), "Property")) {
                // Properties are added in document order, and a fault from CMetaProperty2024Loader
                // is not caught here.
                metaClass.AddProperty(CMetaProperty2024Loader::Load(property));
            }
        }
        return true;
    }
    // False for any other name lets a caller with further child kinds handle the child itself.
    return false;
}
