#pragma once
// The project teams: each 2024 team-role person link whose team role (through
// "u_teamrolelink") and person (through "u_person") are migrated is recorded
// with the new team, role and person in the middle table "U_TEAM_ROLE_PERSON"
// (which the version's database scripts create), and becomes one
// "team_to_actor" link (team to person) and one "team_actor_set" row (team,
// role, actor). Then every migrated team role labelled "project_creator" or
// "project_owner" is given the permission items of the version folder's
// "projectmanagement/permission/default_permission.json":
//   {"default_permissions": [{"class_internal_name", "classification_internal_name",
//                             "permissions": [{...}, ...]}, ...]}
// through the platform's permission engine, one call per role.
//
// All four stages run in one transaction of the handler context: a failure
// keeps nothing. A filled middle table marks the step as done: the run writes
// the "errormsg" record "middle table [U_TEAM_ROLE_PERSON] is not
// empty!<hr=0xA4C00000>" and ends normally. An item with an empty
// "permissions" assigns nothing to any role; a role whose object id is below 1
// is passed over. A missing file or member fails as the JSON reader reports it.
// Without "u_teamrolelink" or "u_person" (no 2024 teams or persons) the
// members, and without "u_teamrole" the permissions, are passed over with an
// "infomsg" record naming the table.
#include "UpgradeStrategy.h"

#include <memory>
#include <string>
#include <vector>

class CDBConnection;
class CEntity;
class CJsonObject;
class CUpgradeDatabase2024;

class CPrjUpgradeTeamStrategy2024 : public CUpgradeStrategy {
public:
    CPrjUpgradeTeamStrategy2024() = default;
    ~CPrjUpgradeTeamStrategy2024() override;

    void Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState) override;

protected:
    using ConnectionPtr = std::shared_ptr<CDBConnection>;
    using LayerPtr = std::shared_ptr<CUpgradeDatabase2024>;
    using JsonList = std::vector<std::shared_ptr<CJsonObject>>;

    // The statements, built for a SQL layer.
    static std::string InsertMiddleTableSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                            const std::string& dbUser);
    static std::string InsertTeamActorLinkSql(CUpgradeDatabase2024& layer);
    static std::string InsertTeamActorSetSql(CUpgradeDatabase2024& layer);
    static const char* const kOwnerRolesQuery;

    // The setting one role is given (ApplyPermissions); false when an item
    // has no permission item.
    static bool BuildPermissionSetting(const JsonList& defaultPermissions, CJsonObject& setting);
    static std::shared_ptr<CJsonObject> CreatePermissionRule(const JsonList& permissionItems);

private:
    void InsertDataToMiddleTable(CHandlerContext& handlerContext, const std::string& dbName,
                                 const std::string& dbUser);
    void UpgradeTeamActorLink(const ConnectionPtr& connection, const LayerPtr& layer);
    void UpgradeTeamActorSet(const ConnectionPtr& connection, const LayerPtr& layer);
    void AssignPermission(CHandlerContext& handlerContext, CMigrationState& migrationState);
    // Assigns the default permissions to the role; false when it did nothing.
    bool ApplyPermissions(CHandlerContext& handlerContext, const std::shared_ptr<CEntity>& teamRole,
                          const JsonList& defaultPermissions);
};
