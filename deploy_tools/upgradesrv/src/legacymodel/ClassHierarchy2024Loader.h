#pragma once
// Reader of "Relationship/ClassHierarchy.xml" of a 2024 metadata folder.
#include <map>
#include <string>

class CClassHierarchy2024Loader {
public:
    // Lower-cased child class name to the parent class name as written. The first
    // occurrence of a child in the file wins.
    static std::map<std::string, std::string> Load(const std::string& folder);
};
