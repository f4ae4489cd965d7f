#pragma once
// Reader of the behaviour files "Behavior/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaBehavior2024;
namespace meta2024 {
class ElementFiles;
}
class CMetaMethod2024;

class CMetaBehavior2024Loader {
public:
    static std::shared_ptr<CMetaBehavior2024> Load(const std::string& folder, const std::string& name);
    // The same for a load that reads many element files of the folder.
    static std::shared_ptr<CMetaBehavior2024> Load(meta2024::ElementFiles& files, const std::string& name);

private:
    static void LoadMetaBehavior(const CXmlNode& element, CMetaBehavior2024& behavior);
    static void LoadMethods(const CXmlNode& element, CMetaBehavior2024& behavior);
    static void LoadProperties(const CXmlNode& element, CMetaBehavior2024& behavior);
    static std::shared_ptr<CMetaMethod2024> LoadMetaMethod(const CXmlNode& element);
};
