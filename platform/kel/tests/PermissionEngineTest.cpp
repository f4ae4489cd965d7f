// The permission engine on a real PostgreSQL database, inside the handler
// context's transaction.
#include "kel/context.h"
#include "kel/database.h"
#include "kel/json.h"
#include "kel/permission.h"

#include "testsupport/KelTest.h"
#include "testsupport/PgDatabase.h"
#include "testsupport/Platform.h"
#include "testsupport/TempDir.h"

#include <gtest/gtest.h>

namespace {

using testsupport::CodeOf;

// The test creates the assignment table itself, with every column nullable and no key, so the
// engine's rows can be compared column by column; SetUp runs this for each test, so every test
// starts with the table empty.
const char* const kTable =
    "CREATE TABLE t_role_permission_assignment (role_internal_name varchar(64), role_object_id bigint, "
    "class_internal_name varchar(64), classification_internal_name varchar(64), permission_rule_object_id bigint, "
    "permission_rule_internal_name varchar(64), permission_rule_index integer, permission_item text)";
// Ordered by role object id, then class, then item text, so the expected rows don't depend on
// insertion order; every column comes back as text, so id 7 and index 1 are compared as "7" and
// "1".
const char* const kRows =
    "SELECT role_internal_name, role_object_id, class_internal_name, classification_internal_name, "
    "permission_rule_object_id, permission_rule_internal_name, permission_rule_index, permission_item "
    "FROM t_role_permission_assignment ORDER BY role_object_id, class_internal_name, permission_item";

// The setting a team role receives: one entry per class with one rule of the items.
CJsonObject Setting(const std::vector<std::pair<std::string, std::vector<std::string>>>& classes)
{
    CJsonObject setting;
    // Each pair becomes one role_permission_setting entry with an empty classification and a
    // single rule of object id 0, empty name and index 1; these give the constant "", "0", "", "1"
    // columns in the expected rows.
    for (const auto& [cls, items] : classes) {
        auto entry = AllocateObjectListValueUniquePtr(setting, "role_permission_setting");
        entry->SetStringValue("class_internal_name", cls);
        entry->SetStringValue("classification_internal_name", "");
        auto rule = AllocateObjectListValueUniquePtr(*entry, "permission_settings");
        rule->SetInt64Value("permission_rule_object_id", 0);
        rule->SetStringValue("permission_rule_internal_name", "");
        rule->SetInt32Value("permission_rule_index", 1);
        // One permission_items object per method; the engine stores each item as its JSON text, so
        // "read" lands as {"method":"read"}.
        for (const std::string& method : items) {
            auto item = AllocateObjectListValueUniquePtr(*rule, "permission_items");
            item->SetStringValue("method", method);
        }
    }
    return setting;
}

// Each test owns its own temporary workspace and database; SetUp writes the test keys, installs
// the meta element fixtures and then creates the assignment table.
class PermissionEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::WriteTestKeys(ws.Path());
        testsupport::InstallMetaElements(db.Target(), testsupport::MetaElementFixtures());
        db.Target().Exec(kTable);
    }
    testsupport::TempDir ws{"permission"};
    testsupport::PgDatabase db;
};

}  // namespace

TEST_F(PermissionEngineTest, AssignsOneRowPerItemAndReplacesTheRolesEarlierRows)
{
    testsupport::PlatformContext platform(ws.Str(), db);
    CHandlerContext context;
    // Initialize has to come before any assignment; the next test shows an engine on an
    // uninitialized context failing with NotInitialized.
    context.Initialize();
    CPermissionEngine engine(context);
    CJsonObject answer;
    ASSERT_TRUE(engine
                    .AssignObjPermissionItemsToRole("team_role", 7, Setting({{"project", {"read", "write"}}, {"task", {"read"}}}),
                                                    answer)
                    .Succeeded());
    // Two items of project plus one of task give 3 assigned items and 3 rows.
    EXPECT_EQ(answer.GetInt64Value("assigned_items"), 3);
    EXPECT_EQ(answer.GetStringValue("role_internal_name"), "team_role");
    EXPECT_EQ(db.Target().Query(kRows),
              (testsupport::Rows{{"team_role", "7", "project", "", "0", "", "1", R"({"method":"read"})"},
                                 {"team_role", "7", "project", "", "0", "", "1", R"({"method":"write"})"},
                                 {"team_role", "7", "task", "", "0", "", "1", R"({"method":"read"})"}}));

    // Assigning again replaces the role's rows of the classes named; other roles
    // and other classes stay.
    CJsonObject other;
    // Role 8 is assigned first so the next call can show that replacing role 7's project rows
    // leaves role 8's row alone.
    ASSERT_TRUE(engine.AssignObjPermissionItemsToRole("team_role", 8, Setting({{"project", {"read"}}}), other).Succeeded());
    // Only project is named, so role 7's read and write rows for project give way to one delete
    // row while its task row stays.
    ASSERT_TRUE(engine.AssignObjPermissionItemsToRole("team_role", 7, Setting({{"project", {"delete"}}}), answer).Succeeded());
    EXPECT_EQ(db.Target().Query(kRows),
              (testsupport::Rows{{"team_role", "7", "project", "", "0", "", "1", R"({"method":"delete"})"},
                                 {"team_role", "7", "task", "", "0", "", "1", R"({"method":"read"})"},
                                 {"team_role", "8", "project", "", "0", "", "1", R"({"method":"read"})"}}));
}

TEST_F(PermissionEngineTest, ABadRequestWritesNothing)
{
    testsupport::PlatformContext platform(ws.Str(), db);
    CHandlerContext context;
    CPermissionEngine early(context);
    CJsonObject answer;
    EXPECT_EQ(CodeOf([&] { early.AssignObjPermissionItemsToRole("team_role", 7, Setting({{"p", {"r"}}}), answer); }),
              KELCode::NotInitialized);

    context.Initialize();
    CPermissionEngine engine(context);
    // A valid project entry followed by a task entry with no rules: the failure on the second
    // entry must not leave the first one written.
    CJsonObject noRule = Setting({{"project", {"read"}}});
    auto broken = AllocateObjectListValueUniquePtr(noRule, "role_permission_setting");
    broken->SetStringValue("class_internal_name", "task");  // no "permission_settings"
    struct Case {
        const char* label;
        std::string role;
        int64_t id;
        CJsonObject setting;
        int32_t code;
    };
    const std::vector<Case> cases = {
        {"a role without a name", "", 7, Setting({{"p", {"r"}}}), KELCode::GeneralFailure},
        {"a role without an object id", "team_role", 0, Setting({{"p", {"r"}}}), KELCode::GeneralFailure},
        {"no setting list", "team_role", 7, CJsonObject(), KELCode::JsonMemberNotExist},
        {"an entry without rules, after a good one", "team_role", 7, noRule, KELCode::JsonMemberNotExist},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        EXPECT_EQ(CodeOf([&] { engine.AssignObjPermissionItemsToRole(c.role, c.id, c.setting, answer); }), c.code);
        // Checked after every case, so no failure, even one found after a good entry, leaves a row
        // behind.
        EXPECT_EQ(db.Target().Scalar("SELECT count(*) FROM t_role_permission_assignment"), "0");
    }

    // A refused statement inside the caller's open transaction: the caller's
    // unit is undone as a whole.
    db.Target().Exec("DROP TABLE t_role_permission_assignment");
    // The caller's transaction is opened before the call, so the engine's statement on the dropped
    // table runs inside it and fails with DatabaseError.
    CTransaction outer(context.GetTransaction());
    ASSERT_TRUE(outer.BeginTrans().Succeeded());
    EXPECT_EQ(CodeOf([&] { engine.AssignObjPermissionItemsToRole("team_role", 7, Setting({{"p", {"r"}}}), answer); }),
              KELCode::DatabaseError);
    EXPECT_EQ(CodeOf([&] { (void)outer.CommitTrans(); }), KELCode::DatabaseError);  // the poisoned commit throws
}
