#pragma once
// Reader of the domain files "Domain/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaDomain2024;

class CMetaDomain2024Loader {
public:
    static std::shared_ptr<CMetaDomain2024> Load(const std::string& folder, const std::string& name);

private:
    static void LoadMetaDomain(const CXmlNode& element, CMetaDomain2024& domain);
};
