#pragma once
// Reader of lookup files: class files "Class/<name>.xml" whose type is "1".
#include <memory>
#include <string>

class CXmlNode;
class CMetaLookup2024;

class CMetaLookup2024Loader {
public:
    // A new lookup from the file; a file that is no lookup is refused with InvalidData.
    static std::shared_ptr<CMetaLookup2024> Load(const std::string& folder, const std::string& name);
    // The lookup that the class element of a lookup file describes.
    static std::shared_ptr<CMetaLookup2024> LoadElement(const CXmlNode& element);

private:
    static void LoadMetaLookup(const CXmlNode& element, CMetaLookup2024& lookup);
};
