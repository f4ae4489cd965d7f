#pragma once
// Reader of the index file "Meta.xml" of a 2024 metadata folder.
#include <string>
#include <vector>

class CXmlReader;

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

    // The four lists from one read of the file, each with the faults of its own
    // operation, looked at in the order behaviours, classes, links, domains.
    static void LoadAll(const std::string& folder, std::vector<std::string>& behaviors,
                        std::vector<std::string>& classes, std::vector<std::string>& links,
                        std::vector<std::string>& domains);

    struct Section;  // one list of the file: its path, entry element and fault

private:
    static std::vector<std::string> LoadNames(const std::string& folder, const Section& section);
    static std::vector<std::string> SectionNames(const CXmlReader& reader, const std::string& path,
                                                 const Section& section);
};
