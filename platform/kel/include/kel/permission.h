#pragma once
// Permission centres (the acting user whose rights a handler context checks) and
// the permission engine.
#include "kel/exception.h"

#include <cstdint>
#include <memory>
#include <string>

class CHandlerContext;
class CEntity;
class CJsonObject;

class CAuthCenter {
public:
    virtual ~CAuthCenter() = default;
    virtual std::shared_ptr<CEntity> GetUser() const = 0;
};

class CCslAuthCenterImpl : public CAuthCenter {
public:
    CCslAuthCenterImpl(CHandlerContext& context, const std::shared_ptr<CEntity>& user);
    std::shared_ptr<CEntity> GetUser() const override { return m_user; }

private:
    std::shared_ptr<CEntity> m_user;
};

// Assigns permission items to roles. What it assigns goes into the business
// database's table "t_role_permission_assignment" (it comes with the
// installation's database scripts), on the handler context's connection and
// inside its transaction, one row per permission item:
//   role_internal_name, role_object_id, class_internal_name,
//   classification_internal_name, permission_rule_object_id,
//   permission_rule_internal_name, permission_rule_index,
//   permission_item (the item's JSON text, as given)
class CPermissionEngine {
public:
    explicit CPermissionEngine(CHandlerContext& context);

    // `setting`: {"role_permission_setting": [{"class_internal_name",
    // "classification_internal_name", "permission_settings": [{"permission_rule_object_id",
    // "permission_rule_internal_name", "permission_rule_index", "permission_items": [{...}]}]}]}.
    // The rows the role held for each class and classification named are replaced,
    // all or nothing. `answer` gets {"role_internal_name", "role_object_id",
    // "assigned_items"}. Throws CKELException: a role without a name or with an
    // object id below 1 (KELCode::GeneralFailure), a setting without the members
    // above (the JSON accessors' codes), an uninitialised handler context
    // (KELCode::NotInitialized), a refused statement (KELCode::DatabaseError).
    CKELStatus AssignObjPermissionItemsToRole(const std::string& roleInternalName, int64_t roleObjectId,
                                              const CJsonObject& setting, CJsonObject& answer);

private:
    CHandlerContext& m_context;
};
