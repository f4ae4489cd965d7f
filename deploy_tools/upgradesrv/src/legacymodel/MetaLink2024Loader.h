#pragma once
// Reader of the link files "Relationship/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaLink2024;
namespace meta2024 {
class ElementFiles;
}

class CMetaLink2024Loader {
public:
    static std::shared_ptr<CMetaLink2024> Load(const std::string& folder, const std::string& name);
    // The same for a load that reads many element files of the folder.
    static std::shared_ptr<CMetaLink2024> Load(meta2024::ElementFiles& files, const std::string& name);

private:
    static void LoadMetaLink(const CXmlNode& element, CMetaLink2024& link);
};
