#pragma once
// The role-permission handler of the 2024 class "ActorBehaSecuSet": its seven
// properties, the roles of the 2024 actors (the role middle table "U_role":
// 2024 class id and object id -> new role), and two families of further
// settings for every role: a disabled setting per class of the concept
// "support_rbac", and the defaults of the version folder's
// "default_permission_setting.json":
//   {"global_permission": {"<behaviour>": ["<method>", ...]},
//    "object_permission": {"<behaviour>": {"methods": [...], "classes": [...]}}}
// where empty "classes" means every "support_rbac" class with the behaviour.
#include "UpgradeRolePerm.h"

class CUpgradeBehaSecuSet : public CUpgradeRolePerm {
public:
    CUpgradeBehaSecuSet(CHandlerContext& handlerContext, CMigrationState& migrationState);
    CUpgradeBehaSecuSet(const CUpgradeBehaSecuSet& other);
    ~CUpgradeBehaSecuSet() override;

    // A property the class lacks ends the step: an "errormsg" record and
    // CKELException 0xA4C00055.
    void SetRolePermProperty(const std::shared_ptr<CMetaClass2024>& sourceClass) override;
    // A 2024 actor without a role is logged ("actorId midTable is not find.")
    // with "<hr=0xA4520002>"; the outputs stay as they are.
    void FindRoleInfo(const uint32_t& actorClassId, const uint64_t& actorId, std::string& roleName,
                      int64_t& roleId) override;
    // The first row of an actor counts. No "U_role" (a 2024 installation
    // without roles, whose class copy made none): an "infomsg" record naming
    // it, and false.
    bool GetRoleMapping(const LayerPtr& layer) override;
    void CreateEmptyRolePermOfClass(EntityList& settings) override;
    void CreateDefaultRolePerm(EntityList& settings) override;
};
