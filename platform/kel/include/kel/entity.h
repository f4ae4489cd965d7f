#pragma once
// Business-object records of the platform layer: an entity is a JSON object
// whose members are the object's properties.
//
// Members the accessors read and write:
//   "internal_name"        class internal name (text)
//   "object_id"            object id (64-bit integer)
//   links also:
//   "rolea_internal_name", "rolea_object_id"   the object in role A
//   "roleb_internal_name", "roleb_object_id"   the object in role B
// A lookup property holds the internal name of its lookup value as text.
//
// Object ids come from the class's sequence "seq_id_" + class internal name:
// the persistence draws one for a new object stored without an id, a link
// factory for an end object that has none yet, and
// CHandlerContext::CreateObjectId / BatchCreateObjectId on request.
#include <cstdint>
#include <memory>
#include <string>

#include "kel/json.h"

class CEntity : public CJsonObject {
public:
    // An empty record in a document of its own.
    CEntity();
    // A record viewing `value` inside the shared `document` (see CJsonObject).
    CEntity(JsonDocumentPtr document, JsonValuePtr value);
    ~CEntity() override;

    void SetInternalName(const std::string& name);
    // "" when absent.
    std::string GetInternalName() const;
    void SetObjectId(int64_t id);
    // 0 when absent.
    int64_t GetObjectId() const;
    // The object id in decimal ("0" when absent).
    std::string GetObjectIdString() const;
    // The text of lookup property `property`: the internal name of its value;
    // "" when the property is absent or null.
    std::string GetLookupValue(const std::string& property) const;

    // Makes the record a new object of the class: its internal name as the
    // metadata dictionary holds it, and the default value of every property that
    // has one the record does not hold yet (a default that does not read as the
    // property's type is left to the database). The object id stays as it is.
    // Throws 0xA4C00050 for an unknown class.
    virtual void RawCreate(const std::string& className);
};

class CLink : public CEntity {
public:
    CLink();
    CLink(JsonDocumentPtr document, JsonValuePtr value);
    ~CLink() override;

    void SetRoleAInternalName(const std::string& name);
    std::string GetRoleAInternalName() const;
    void SetRoleAId(int64_t id);
    int64_t GetRoleAId() const;
    void SetRoleBInternalName(const std::string& name);
    std::string GetRoleBInternalName() const;
    void SetRoleBId(int64_t id);
    int64_t GetRoleBId() const;

    using CEntity::RawCreate;
    // RawCreate of the link class, then role A and role B from the two objects
    // (their internal names and object ids). Throws 0xA4C00051 for a name that is
    // no link, and CKELException when an object is missing or has no object id.
    void RawCreate(const std::string& linkName, const std::shared_ptr<CEntity>& roleA, const std::shared_ptr<CEntity>& roleB);
};
