#pragma once
// Reader of the class files "Class/<name>.xml" of a 2024 metadata folder.
#include <memory>
#include <string>

class CXmlNode;
class CMetaClass2024;

class CMetaClass2024Loader {
public:
    // True when the file's class element has the type "1" (a lookup).
    static bool IsLookup(const std::string& folder, const std::string& name);
    // A new class from the file; a lookup file is refused with InvalidData.
    static std::shared_ptr<CMetaClass2024> Load(const std::string& folder, const std::string& name);

private:
    friend class CMetaLink2024Loader;
    static void LoadMetaClass(const CXmlNode& element, CMetaClass2024& metaClass);
    // Read one "Behaviors" / "Properties" element into a class (or a link).
    static void LoadBehaviors(const CXmlNode& element, CMetaClass2024& metaClass);
    static void LoadProperties(const CXmlNode& element, CMetaClass2024& metaClass);
};
