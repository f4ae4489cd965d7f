#pragma once
// One 2024 object as the plug-in libraries hold it: a JSON object whose members
// are the object's properties, plus four reserved members that identify it:
// "ClassID" and "ObjectID" (2024 ids, unsigned 32-bit, stored as 64-bit
// integers), "__RawID__" (the record's own UUID) and "__KeyWord__" (its match
// key, an array of texts). Records are held in shared pointers, never copied.
#include "kel/json.h"

#include <cstdint>
#include <string>
#include <vector>

class CEntity2024 : public CJsonObject {
public:
    CEntity2024();
    // A record viewing `value` of the shared `document`.
    CEntity2024(JsonDocumentPtr document, JsonValuePtr value);
    ~CEntity2024() override;

    uint32_t GetClassID() const;  // low 32 bits of "ClassID"
    void SetClassID(uint32_t classId);
    std::string GetClassIDString() const;  // decimal, or "" when missing
    uint32_t GetObjID() const;  // low 32 bits of "ObjectID"
    void SetObjID(uint32_t objId);
    std::string GetObjIDString() const;  // decimal, or "" when missing

    // True when the record has an object id: "ObjectID" above 0, or 0 for the
    // classes 3211 and 3278. objId is set only when true.
    bool IsExistObjID(uint32_t& objId) const;
    // The same 2024 object: both records have object ids, and class and object
    // ids are equal.
    bool Identify(const CEntity2024& other) const;

    std::string GetRawID() const;  // "" when missing
    void SetRawID(std::string rawId);
    void GenerateRawID();  // a new UUID text

    std::vector<std::string> GetMatchKey() const;  // empty when missing
    void SetMatchKey(const std::vector<std::string>& keys);

    // Appends the names of the property members (not the reserved ones), in
    // member order, after what the list already holds.
    void GetPropertyMemberName(std::vector<std::string>& names) const;
    // Writes the platform's date number of a date property.
    void SetDatePropertyValue(const std::string& name, double date);

    // A new raw id, then "ClassID".
    virtual void RawCreate(uint32_t classId);

protected:
    // False for an empty name and for the reserved members in any letter case.
    virtual bool IsProperty(const std::string& name) const;

private:
    CEntity2024(const CEntity2024&) = delete;
    CEntity2024& operator=(const CEntity2024&) = delete;
};
