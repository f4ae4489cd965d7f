#pragma once
// Reader of the domain files "Domain/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaDomain2024;
namespace meta2024 {
class ElementFiles;
}

class CMetaDomain2024Loader {
public:
    static std::shared_ptr<CMetaDomain2024> Load(const std::string& folder, const std::string& name);
    // The same for a load that reads many element files of the folder.
    static std::shared_ptr<CMetaDomain2024> Load(meta2024::ElementFiles& files, const std::string& name);

private:
    static void LoadMetaDomain(const CXmlNode& element, CMetaDomain2024& domain);
};
