#pragma once
// Reader of the index file "Meta.xml" of a 2024 metadata folder.
#include <string>
#include <vector>

class CMeta2024Loader {
public:
    // Names listed in "Meta/CommonClasses" ("Class" entries; classes and lookups).
    static std::vector<std::string> LoadClasses(const std::string& folder);
    // Names listed in "Meta/CommonRelationships" ("Relationship" entries).
    static std::vector<std::string> LoadLinks(const std::string& folder);
    // Names listed in "Meta/CommonBehaviors" ("Behavior" entries).
    static std::vector<std::string> LoadBehaviors(const std::string& folder);
    // Names listed in "Meta/Domains" ("Domain" entries).
    static std::vector<std::string> LoadDomains(const std::string& folder);

private:
    static std::vector<std::string> LoadNames(const std::string& folder, const char* section, const char* entry,
                                              const char* missingText, const char* function);
};
