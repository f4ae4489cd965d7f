#pragma once
// Compares one class of the uploaded (client) metadata with the class of the
// same name in the shipped (original) 2024 metadata. A pair differs when the
// sets of behaviour names differ (lower-cased) or when their properties differ
// (CCheckProperty2024Interface); names, ids and tables are not compared. Both
// flavours answer true when the pair does not differ and throw nothing on a
// difference:
//   - CheckClass(result) fills the class's result object: the client class's
//     form (once per helper), "deleted_behaviors", "inserted_behaviors" (names,
//     lower-cased, a name listed twice reported twice), then the property
//     members; the class's form comes after the property members when only the
//     properties differ. An equal pair leaves the object as it was.
//   - CheckClass() writes error records, code 0xA4520005 in the text.
// The helper refers to both classes; they must outlive it.
#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaClass2024;

class CCheckClass2024Helper {
public:
    CCheckClass2024Helper(const CMetaClass2024& clientClass, const CMetaClass2024& originalClass);

    bool CheckClass(std::shared_ptr<CJsonObject>& result);
    bool CheckClass();

private:
    // Appends the lower-cased names only the original, or only the client, lists.
    bool CheckBehaviorsOfClass(std::vector<std::string>& deletedNames, std::vector<std::string>& insertedNames) const;
    bool CheckPropertiesOfClass(std::shared_ptr<CJsonObject>& result);
    bool CheckPropertiesOfClass() const;
    void WriteClass(std::shared_ptr<CJsonObject>& result);

    const CMetaClass2024& m_clientClass;
    const CMetaClass2024& m_originalClass;
    bool m_classConverted = false;
};
