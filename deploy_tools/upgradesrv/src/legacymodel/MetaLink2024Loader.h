#pragma once
// Reader of the link files "Relationship/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaLink2024;

class CMetaLink2024Loader {
public:
    static std::shared_ptr<CMetaLink2024> Load(const std::string& folder, const std::string& name);

private:
    static void LoadMetaLink(const CXmlNode& element, CMetaLink2024& link);
};
