#pragma once
// Reader of the domain files "Domain/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>
#include <vector>

class CXmlNode;
class CMetaDomain2024;

class CMetaDomain2024Loader {
public:
    static std::shared_ptr<CMetaDomain2024> Load(const std::string& folder, const std::string& name);

private:
    static void LoadMetaDomain(const CXmlNode& element, CMetaDomain2024& domain);
    // Attribute `attribute` of every child named `child` of `element`, in document order.
    static std::vector<std::string> LoadNames(const CXmlNode& element, const std::string& child,
                                              const std::string& attribute);
};
