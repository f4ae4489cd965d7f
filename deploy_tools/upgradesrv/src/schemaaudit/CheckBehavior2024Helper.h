#pragma once
// Compares one behaviour of the uploaded (client) metadata with the behaviour
// of the same name in the shipped (original) 2024 metadata. A pair differs when
// a method of one has no method of its name (any letter case) in the other, or
// when their properties differ (CCheckProperty2024Interface); a method both
// have never counts as changed, and display names are not compared. Both
// flavours answer true when the pair does not differ and throw nothing on a
// difference:
//   - CheckBehavior(result) fills the behaviour's result object: the client
//     behaviour's form (once per helper), "deleted_methods" and
//     "inserted_methods" (method forms, in the order of the original's and the
//     client's method lists), then the property members; the behaviour's form
//     comes after the property members when only the properties differ. An
//     equal pair leaves the object as it was.
//   - CheckBehavior() writes error records, code 0xA4520004 in the text.
// The helper refers to both behaviours; they must outlive it.
#include <memory>
#include <string>
#include <vector>

class CJsonObject;
class CMetaBehavior2024;
class CMetaMethod2024;

class CCheckBehavior2024Helper {
public:
    CCheckBehavior2024Helper(const CMetaBehavior2024& clientBehavior, const CMetaBehavior2024& originalBehavior);

    bool CheckBehavior(std::shared_ptr<CJsonObject>& result);
    bool CheckBehavior();

private:
    using MethodList = std::vector<std::shared_ptr<CMetaMethod2024>>;

    // Appends the methods only the original, or only the client, has.
    bool CheckMethodsOfBehavior(MethodList& deletedMethods, MethodList& insertedMethods) const;
    // Sets `member` to the forms of the methods; nothing for an empty list.
    static void GetMethodChekResult(const std::string& member, const MethodList& methods,
                                    std::shared_ptr<CJsonObject>& result);
    bool CheckPropertiesOfBehavior(std::shared_ptr<CJsonObject>& result);
    bool CheckPropertiesOfBehavior() const;
    void WriteBehavior(std::shared_ptr<CJsonObject>& result);

    const CMetaBehavior2024& m_clientBehavior;
    const CMetaBehavior2024& m_originalBehavior;
    bool m_behaviorConverted = false;
};
