// The team strategy through the step "UpgradeProjectData": the middle table of
// the migrated team-role persons, the actors and actor sets, the default
// permissions of the owner roles through the platform's permission engine,
// and the filled middle table that marks the step as done.
#include "ProjectFixture.h"

#include "PrjUpgradeTeamStrategy2024.h"

#include "kel/json.h"
#include "kel/log.h"

#include <optional>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

// The fixture's queries select only stable columns, in a fixed order, so the rows can be compared
// with EXPECT_EQ.
class TeamStepTest : public plannermovertest::ProjectFixture {
protected:
    // Rows are ordered by the 2024 link's object id. The new object ids are left out of the
    // selection.
    Rows Recorded()
    {
        return Query("SELECT source_link_object_id, source_link_class_id, team_internal_name, team_object_id, "
                     "role_internal_name, role_object_id, person_internal_name, person_object_id FROM "
                     "U_TEAM_ROLE_PERSON ORDER BY 1");
    }
    // Actors are ordered by team id and then person id. object_id is left out because it is drawn
    // from a sequence, and its distinctness is counted separately.
    Rows Actors()
    {
        return Query("SELECT internal_name, rolea_internal_name, rolea_object_id, roleb_internal_name, roleb_object_id "
                     "FROM t_team_to_actor ORDER BY 3, 5");
    }
    // Actor sets are ordered by team id and then role id, also without the drawn object_id.
    Rows ActorSets()
    {
        return Query("SELECT internal_name, team_internal_name, team_object_id, role_internal_name, role_object_id, "
                     "actor_internal_name, actor_object_id FROM t_team_actor_set ORDER BY 3, 5");
    }
    // Assignments are ordered by role object id and then class, which is the order AssignedTo
    // produces.
    Rows Assigned()
    {
        return Query("SELECT role_internal_name, role_object_id, class_internal_name, classification_internal_name, "
                     "permission_rule_object_id, permission_rule_internal_name, permission_rule_index, permission_item "
                     "FROM t_role_permission_assignment ORDER BY 2, 3");
    }
    // The file is the default permission file the step reads. Tests that overwrite it restore the
    // original afterwards.
    void WritePermissions(const std::string& text)
    {
        testsupport::WriteFile(ProjectManagementFile("permission/default_permission.json"), text);
    }

    // AssignedTo gives two expected rows per role, in the order given: a project read item with an
    // empty classification, and a design_task edit item. Each row has rule object id 0, an empty
    // rule name and rule index 1, the form BuildPermissionSetting produces.
    static Rows AssignedTo(std::initializer_list<const char*> roles)
    {
        Rows rows;
        for (const char* role : roles) {
            rows.push_back({"team_role", role, "project", "", "0", "", "1", R"({"permission_item":"read_project"})"});
            rows.push_back({"team_role", role, "project_task", "design_task", "0", "", "1",
                            R"({"permission_item":"edit_task","scope":"own"})"});
        }
        return rows;
    }
};

// The first run must succeed with status 200. The result text is shown on failure.
TEST_F(TeamStepTest, RolePersonsBecomeActorsAndOwnerRolesGetTheDefaultPermissions)
{
    std::string result;
    ASSERT_EQ(InvokeProjectData(&result), 200) << result;
    // 161 and 162: one person in two roles of team 131; 164 and 165 name a
    // role and a person that were not migrated.
    EXPECT_EQ(Recorded(), (Rows{{"161", "2717", "team", "131", "team_role", "141", "person", "11"},
                                {"162", "2717", "team", "131", "team_role", "142", "person", "11"},
                                {"163", "2717", "team", "132", "team_role", "144", "person", "12"}}));
    // Each middle-table row gives one actor. Rows 161 and 162 give two identical actors for team
    // 131 and person 11.
    EXPECT_EQ(Actors(), (Rows{{"team_to_actor", "team", "131", "person", "11"},
                              {"team_to_actor", "team", "131", "person", "11"},
                              {"team_to_actor", "team", "132", "person", "12"}}));
    // Three distinct object ids show that each of the three actors drew its own id, even though
    // two of them share a team and a person.
    EXPECT_EQ(Count("(SELECT DISTINCT object_id FROM t_team_to_actor) ids"), "3");
    EXPECT_EQ(ActorSets(), (Rows{{"team_actor_set", "team", "131", "team_role", "141", "person", "11"},
                                 {"team_actor_set", "team", "131", "team_role", "142", "person", "11"},
                                 {"team_actor_set", "team", "132", "team_role", "144", "person", "12"}}));
    // The owner (141, 144) and creator (143) roles, whatever their team's people.
    EXPECT_EQ(Assigned(), AssignedTo({"141", "143", "144"}));
}

// Only the assignments are cleared before the second run. The filled middle table alone must make
// the step skip its stages.
TEST_F(TeamStepTest, ASecondRunLogsTheFilledMiddleTableAndAssignsNothing)
{
    ASSERT_EQ(InvokeProjectData(), 200);
    db.Target().Exec("DELETE FROM t_role_permission_assignment");
    const Rows recorded = Recorded(), actors = Actors(), sets = ActorSets();
    // The capture holds only what is logged while it lives, which is the second run.
    LogCapture log;
    ASSERT_EQ(InvokeProjectData(), 200);
    EXPECT_TRUE(log.Has("CPrjUpgradeTeamStrategy2024::Invoke",
                        "middle table [U_TEAM_ROLE_PERSON] is not empty!<hr=0xA4C00000>"));
    EXPECT_EQ(Recorded(), recorded);
    EXPECT_EQ(Actors(), actors);
    EXPECT_EQ(ActorSets(), sets);
    // No assignments reappear, so the permission stage is skipped along with the actor stages.
    EXPECT_EQ(Count("t_role_permission_assignment"), "0");
}

// What a permission file makes of the step: an item without permission items
// assigns nothing to any role; a file without the list keeps nothing of the
// four stages, and the next run with a sound file does them all.
TEST_F(TeamStepTest, ThePermissionFileDecidesWhatIsAssignedOrKept)
{
    // code is the status the run must return. recorded is the row count expected in both the
    // middle table and t_team_to_actor.
    struct Case {
        const char* what;
        const char* file;
        int32_t code;
        const char* recorded;
    };
    // The cases run in order. The first fails with the shown code and keeps nothing, so the second
    // starts with an empty middle table and records all 3 rows. Even then, it assigns nothing.
    const Case cases[] = {
        {"no list", R"({"permissions": []})", static_cast<int32_t>(0xA4C0003E), "0"},
        {"an item without permission items",
         R"({"default_permissions": [{"class_internal_name": "project", "classification_internal_name": "",
             "permissions": [{"permission_item": "read_project"}]},
            {"class_internal_name": "project_task", "classification_internal_name": "", "permissions": []}]})",
         200, "3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The original file is read before each write and restored after each case, so the
        // following case and the final run see the sound file.
        const std::string original = testsupport::ReadFile(ProjectManagementFile("permission/default_permission.json"));
        WritePermissions(c.file);
        EXPECT_EQ(InvokeProjectData(), c.code);
        EXPECT_EQ(Count("U_TEAM_ROLE_PERSON"), c.recorded);
        EXPECT_EQ(Count("t_team_to_actor"), c.recorded);
        EXPECT_EQ(Count("t_role_permission_assignment"), "0");
        WritePermissions(original);
    }
    // An empty middle table lets the next run perform every stage again. The previous test shows
    // that a filled one skips them.
    db.Target().Exec("DELETE FROM U_TEAM_ROLE_PERSON");
    ASSERT_EQ(InvokeProjectData(), 200);
    EXPECT_EQ(Assigned(), AssignedTo({"141", "143", "144"}));
}

// This peer exposes the permission-setting builder for a direct test without a database.
class TeamPeer : public CPrjUpgradeTeamStrategy2024 {
public:
    using CPrjUpgradeTeamStrategy2024::BuildPermissionSetting;
    using CPrjUpgradeTeamStrategy2024::JsonList;
};

// Each file item becomes one class entry holding one rule: object id 0, empty name, index 1, with
// the item's permissions list copied as permission_items. Output keys come out in a fixed order
// whatever their order in the file.
TEST(TeamPermissionSetting, OneRuleOfTheFilesItemsPerClassInTheEnginesForm)
{
    CJsonObject file;
    file.CreateFrom(R"({"default_permissions": [
        {"classification_internal_name": "c1", "class_internal_name": "project", "permissions": [{"a": 1}, {"b": [2]}]},
        {"class_internal_name": "project_task", "classification_internal_name": "", "permissions": [{"c": "3"}]}]})");
    CJsonObject setting;
    // The builder takes the default_permissions array as a list of objects.
    ASSERT_TRUE(TeamPeer::BuildPermissionSetting(GetJsonObjectList(file, "default_permissions"), setting));
    EXPECT_EQ(setting.ToJson(),
              R"({"role_permission_setting":[)"
              R"({"class_internal_name":"project","classification_internal_name":"c1","permission_settings":[)"
              R"({"permission_rule_object_id":0,"permission_rule_internal_name":"","permission_rule_index":1,)"
              R"("permission_items":[{"a":1},{"b":[2]}]}]},)"
              R"({"class_internal_name":"project_task","classification_internal_name":"","permission_settings":[)"
              R"({"permission_rule_object_id":0,"permission_rule_internal_name":"","permission_rule_index":1,)"
              R"("permission_items":[{"c":"3"}]}]}]})");
    // An empty list still succeeds and yields an empty role_permission_setting array.
    EXPECT_TRUE(TeamPeer::BuildPermissionSetting({}, setting));
    EXPECT_EQ(setting.ToJson(), R"({"role_permission_setting":[]})");
}

}  // namespace
