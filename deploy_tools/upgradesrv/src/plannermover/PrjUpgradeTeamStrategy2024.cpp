/*
 * Moves the 2024 team members into the new team tables and gives the project owner roles their
 * default permissions. Invoke picks the SQL layer for the database type and stops if
 * U_TEAM_ROLE_PERSON already holds rows. When u_teamrolelink and u_person exist, it fills that
 * middle table and then builds the team_to_actor and team_actor_set rows from it. Because the
 * middle table is the state all three statements share, its insert must come first. The permission
 * stage runs in the same transaction.
 */
#include "PrjUpgradeTeamStrategy2024.h"

#include "PlatformCall.h"
#include "PrjUpgradeDatabase2024Factory.h"
#include "PrjUpgradeDb2024.h"
#include "StrategyRegistry.h"
#include "UpgradeDatabase2024.h"

#include "MigrationState.h"

#include "kel/context.h"
#include "kel/database.h"
#include "kel/entity.h"
#include "kel/json.h"
#include "kel/log.h"
#include "kel/permission.h"

namespace {

const CStrategyRegistration<CPrjUpgradeTeamStrategy2024> s_registration("CPrjUpgradeTeamStrategy2024");

const char* const kFunction = "CPrjUpgradeTeamStrategy2024::Invoke";
const char* const kMiddleTable = "U_TEAM_ROLE_PERSON";

// Returns the layer's SQL text for the next value of the named sequence, so each new object id is
// drawn inside the INSERT ... SELECT rather than in C++.
std::string NextValue(CUpgradeDatabase2024& layer, const char* name)
{
    return layer.GetSequenceNextValueSql(CUpgradeDatabase2024::GetSequenceName(name));
}

}  // namespace

// Lists the migrated team roles (those with a u_teamrole row) labelled project_creator or
// project_owner, giving the internal name and object id that AssignPermission reads.
const char* const CPrjUpgradeTeamStrategy2024::kOwnerRolesQuery =
    "SELECT ttr.internal_name, ttr.object_id FROM u_teamrole ut INNER JOIN t_team_role ttr ON ut.internal_name = "
    "ttr.internal_name AND ut.object_id = ttr.object_id WHERE ttr.team_role_label = 'project_creator' OR "
    "ttr.team_role_label = 'project_owner'";

CPrjUpgradeTeamStrategy2024::~CPrjUpgradeTeamStrategy2024() = default;

void CPrjUpgradeTeamStrategy2024::Invoke(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    const std::shared_ptr<CPrjUpgradeDb2024> prj =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType());
    const LayerPtr layer = prj->GetUpgradeDatabase();
    const ConnectionPtr target = handlerContext.GetDatabaseConnection();
    // Any row, even a single one, counts as a finished earlier run. The step logs an error and
    // returns before any transaction, so nothing is written.
    if (layer->QueryCount(target, kMiddleTable) >= 1) {
        KEL_LOG_ERROR(kFunction, std::string("middle table [") + kMiddleTable + "] is not empty!",
                      PrjMoverCode::GeneralError);
        return;
    }
    // The members join the migrated team roles and persons; without either
    // middle table (no 2024 teams or persons) there are none, and the empty
    // middle table lets a later run move them. The owner roles still get
    // their permissions.
    const bool roles = prj->MiddleTableExists(target, "u_teamrolelink", kFunction,
                                              "the team members are skipped. fromLink:TeamRoleLink");
    const bool persons =
        prj->MiddleTableExists(target, "u_person", kFunction, "the team members are skipped. fromClass:Person");
    // MiddleTableExists writes the skip message itself; members are moved only when both tables
    // are present.
    const bool members = roles && persons;
    // One transaction covers every stage, so a throw anywhere also removes the middle-table rows,
    // and a later run finds the table empty again.
    CPlatformCall::InTransaction(handlerContext, kFunction, [&] {
        if (members) {
            // Must run before the two inserts below, which read their rows from the middle table.
            InsertDataToMiddleTable(handlerContext, migrationState.GetDBName(), migrationState.GetDBUser());
            UpgradeTeamActorLink(target, layer);
            UpgradeTeamActorSet(target, layer);
        }
        // Runs even when the members were skipped.
        AssignPermission(handlerContext, migrationState);
    });
}

void CPrjUpgradeTeamStrategy2024::InsertDataToMiddleTable(CHandlerContext& handlerContext, const std::string& dbName,
                                                          const std::string& dbUser)
{
    const LayerPtr layer =
        CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())->GetUpgradeDatabase();
    CPrjUpgradeDb2024::Execute(handlerContext.GetDatabaseConnection(), InsertMiddleTableSql(*layer, dbName, dbUser));
}

// Each row of the qualified dbName/dbUser t_teamrolepersonlink table yields one middle row when
// two joins match. Its rolea side must match a u_teamrolelink row's source roleb side, and its
// roleb side a migrated person. The team is that link's rolea and the role is its roleb. Links
// whose role link or person was not migrated drop out.
std::string CPrjUpgradeTeamStrategy2024::InsertMiddleTableSql(CUpgradeDatabase2024& layer, const std::string& dbName,
                                                              const std::string& dbUser)
{
    return std::string("INSERT INTO ") + kMiddleTable +
           "(source_link_class_id,source_link_object_id,team_internal_name,team_object_id,role_internal_name,"
           "role_object_id,person_internal_name,person_object_id) SELECT tt.class_id,tt.obj_id,"
           "ut1.rolea_internal_name,ut1.rolea_object_id,ut1.roleb_internal_name,ut1.roleb_object_id,"
           "up.internal_name,up.object_id FROM " +
           layer.GetQualifiedTableName(dbName, dbUser, "t_teamrolepersonlink") +
           " tt INNER JOIN u_teamrolelink ut1 ON tt.rolea_class_id = ut1.source_roleb_class_id AND tt.rolea_id = "
           "ut1.source_roleb_id INNER JOIN u_person up ON tt.roleb_class_id = up.source_class_id AND tt.roleb_id = "
           "up.source_object_id";
}

void CPrjUpgradeTeamStrategy2024::UpgradeTeamActorLink(const ConnectionPtr& connection, const LayerPtr& layer)
{
    CPrjUpgradeDb2024::Execute(connection, InsertTeamActorLinkSql(*layer));
}

// Makes one team_to_actor row per middle row, with the team as rolea and the person as roleb; a
// person holding two roles in one team gets two links.
std::string CPrjUpgradeTeamStrategy2024::InsertTeamActorLinkSql(CUpgradeDatabase2024& layer)
{
    return "INSERT INTO T_TEAM_TO_ACTOR(internal_name,object_id,rolea_object_id,rolea_internal_name,roleb_object_id,"
           "roleb_internal_name)SELECT 'team_to_actor', " +
           NextValue(layer, "team_to_actor") +
           ",team_object_id, team_internal_name, person_object_id, person_internal_name FROM " + kMiddleTable;
}

void CPrjUpgradeTeamStrategy2024::UpgradeTeamActorSet(const ConnectionPtr& connection, const LayerPtr& layer)
{
    CPrjUpgradeDb2024::Execute(connection, InsertTeamActorSetSql(*layer));
}

// Makes one team_actor_set row per middle row, carrying the team, the role and the person as
// actor.
std::string CPrjUpgradeTeamStrategy2024::InsertTeamActorSetSql(CUpgradeDatabase2024& layer)
{
    return "INSERT INTO T_TEAM_ACTOR_SET(internal_name,object_id,team_object_id,team_internal_name,role_object_id,"
           "role_internal_name,actor_object_id,actor_internal_name)SELECT 'team_actor_set', " +
           NextValue(layer, "team_actor_set") +
           ",team_object_id, team_internal_name, role_object_id, role_internal_name,person_object_id, "
           "person_internal_name FROM " +
           kMiddleTable;
}

// The defaults are read once, before the u_teamrole check, and are shared by every role in the
// loop.
void CPrjUpgradeTeamStrategy2024::AssignPermission(CHandlerContext& handlerContext, CMigrationState& migrationState)
{
    CJsonObject file;
    file.CreateFromFile(migrationState.GetVersionUpgradeCfgPath() +
                        "/projectmanagement/permission/default_permission.json");
    const JsonList defaultPermissions = GetJsonObjectList(file, "default_permissions");
    // No 2024 team roles: none to give the defaults to.
    if (!CPrjUpgradeDatabase2024Factory::CreateUpgradeDatabase(handlerContext.GetDatabaseType())
             ->MiddleTableExists(handlerContext.GetDatabaseConnection(), "u_teamrole",
                                 "CPrjUpgradeTeamStrategy2024::AssignPermission",
                                 "the default permissions of the team roles are skipped. fromClass:TeamRole"))
        return;

    CDatabaseWrapper db(handlerContext.GetDatabaseConnection());
    db.InitializeSQL(kOwnerRolesQuery);
    // Each role becomes an entity holding only its object id and internal name. The result of
    // ApplyPermissions is ignored, so a skipped role leaves no trace here.
    for (CRecordsetWrapper role(db.ExecuteSQLResult()); !role.IsEof(); role.MoveNext()) {
        auto teamRole = std::make_shared<CEntity>();
        teamRole->SetObjectId(role.GetInt64Field("object_id"));
        teamRole->SetInternalName(role.GetStringField("internal_name"));
        ApplyPermissions(handlerContext, teamRole, defaultPermissions);
    }
}

bool CPrjUpgradeTeamStrategy2024::ApplyPermissions(CHandlerContext& handlerContext,
                                                   const std::shared_ptr<CEntity>& teamRole,
                                                   const JsonList& defaultPermissions)
{
    // A null role, or an object id below 1 such as 0, is passed over without calling the engine.
    if (!teamRole || teamRole->GetObjectId() < 1) return false;
    CJsonObject setting;
    if (!BuildPermissionSetting(defaultPermissions, setting)) return false;
    CJsonObject answer;
    // The engine's result goes through CPlatformCall::Check; the answer object is not read
    // afterwards.
    CPlatformCall::Check(CPermissionEngine(handlerContext)
                             .AssignObjPermissionItemsToRole(teamRole->GetInternalName(), teamRole->GetObjectId(),
                                                             setting, answer),
                         "CPermissionEngine::AssignObjPermissionItemsToRole",
                         "CPrjUpgradeTeamStrategy2024::ApplyPermissions");
    return true;
}

// Builds one entry per default item, copying its class and classification names and wrapping all
// its permissions in a single rule. The first item with no permissions returns false before
// setting is touched, because the list is set only at the end. An empty defaults list returns true
// with an empty list.
bool CPrjUpgradeTeamStrategy2024::BuildPermissionSetting(const JsonList& defaultPermissions, CJsonObject& setting)
{
    JsonList settings;
    for (const auto& item : defaultPermissions) {
        auto classSetting = std::make_shared<CJsonObject>();
        classSetting->SetStringValue("class_internal_name", item->GetStringValue("class_internal_name"));
        classSetting->SetStringValue("classification_internal_name",
                                     item->GetStringValue("classification_internal_name"));
        const JsonList permissions = GetJsonObjectList(*item, "permissions");
        if (permissions.empty()) return false;
        SetJsonObjectList(*classSetting, "permission_settings", JsonList{CreatePermissionRule(permissions)});
        settings.push_back(std::move(classSetting));
    }
    SetJsonObjectList(setting, "role_permission_setting", settings);
    return true;
}

// The rule carries object id 0, an empty internal name and index 1, with the given items passed in
// as they are.
std::shared_ptr<CJsonObject> CPrjUpgradeTeamStrategy2024::CreatePermissionRule(const JsonList& permissionItems)
{
    auto rule = std::make_shared<CJsonObject>();
    rule->SetInt64Value("permission_rule_object_id", 0);
    rule->SetStringValue("permission_rule_internal_name", "");
    rule->SetInt32Value("permission_rule_index", 1);
    SetJsonObjectList(*rule, "permission_items", permissionItems);
    return rule;
}
