#pragma once
// Reader of the class files "Class/<name>.xml" of a 2024 metadata folder.
#include <initializer_list>
#include <memory>
#include <string>
#include <unordered_set>

class CXmlNode;
class CXmlReader;
class CMetaClass2024;
namespace meta2024 {
class ElementFiles;
}

class CMetaClass2024Loader {
public:
    // True when the file's class element has the type "1" (a lookup).
    static bool IsLookup(const std::string& folder, const std::string& name);
    // A new class from the file; a lookup file is refused with InvalidData.
    static std::shared_ptr<CMetaClass2024> Load(const std::string& folder, const std::string& name);

    // For a load that reads each class file once: the class element of the file
    // that IsLookup reads for `name`, with whether it is a lookup (faults as
    // IsLookup's); false, with nothing read, when `read` holds that file's path
    // already (the paths of the files read are added to it). Then the class that
    // an element of a class file describes.
    static bool ReadClassFileOnce(meta2024::ElementFiles& files, const std::string& name,
                                  std::unordered_set<std::string>& read, CXmlNode& element, bool& lookup);
    static std::shared_ptr<CMetaClass2024> LoadElement(const CXmlNode& element);

private:
    friend class CMetaLink2024Loader;
    friend class CMetaLookup2024Loader;
    // Opens the class file of `name` and gives its class element, the path read
    // and the element's "type" attribute; faults are logged under `function`.
    static CXmlNode ReadClassElement(const char* function, const std::string& folder, const std::string& name,
                                     std::string& path, std::string& type);
    // The same for the file that `reader` has loaded from `path`.
    static CXmlNode ReadClassElementAt(const char* function, const CXmlReader& reader, const std::string& path,
                                       std::string& type);
    static void LoadMetaClass(const CXmlNode& element, CMetaClass2024& metaClass);
    // The names, class id and table that a class or a link element carries, then
    // the `required` attributes (at most four) that are only checked; `kind` ("class", "link")
    // names the element in the fault texts.
    static void LoadClassAttributes(const char* function, const char* kind, const CXmlNode& element,
                                    CMetaClass2024& metaClass, std::initializer_list<const char*> required);
    // Reads a "Behaviors" or "Properties" child into a class (or a link); false
    // for a child of another name.
    static bool LoadClassChild(const CXmlNode& child, CMetaClass2024& metaClass);
};
