// The role permissions of the permission step end to end through the strategy
// runner: the fixture's 2024 behaviour security sets (see its README for what
// each row shows) become role permission settings of roles 31 and 32, after
// the class permission rules the same step migrates first.
#include "AccessFixture.h"

#include "UpgradeRolePerm.h"

#include "kel/crypto.h"
#include "kel/json.h"
#include "kel/log.h"

#include <algorithm>
#include <filesystem>
#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Row;
using testsupport::Rows;

// The key of a setting: SHA-256 of class|behaviour|method, or of
// behaviour|method without a class.
std::string Key(const std::string& input)
{
    std::string digest;
    EXPECT_TRUE(CHashHelper::sha256(input, digest).Succeeded());
    return digest;
}

class RolePermStrategyTest : public accessmovertest::AccessFixture {
protected:
    Rows Settings()
    {
        return Query("SELECT role_internal_name, role_object_id, enable_flag, permission_item_behavior_name, "
                     "permission_item_method_name, permission_item_class_name, permission_rule_index, "
                     "permission_rule_internal_name, permission_rule_object_id, permission_item_key "
                     "FROM t_role_permission_setting ORDER BY object_id");
    }

    // Every expected setting, in the order they are built; `rule` is the new
    // id of Material's rule 1.
    static Rows Expected(const std::string& rule)
    {
        const auto none = std::nullopt;
        const auto setting = [&](const char* role, const char* enabled, std::optional<std::string> behavior,
                                 std::optional<std::string> method, const char* cls, const char* index,
                                 bool withRule, const std::string& key) -> Row {
            return {"role", role, enabled, behavior, method, cls, index,
                    withRule ? std::optional<std::string>("class_permission_rule") : none,
                    withRule ? std::optional<std::string>(rule) : none, Key(key)};
        };
        return {
            // BASEBEHAVIOR_CREATE: rule number 0 of a class reads as 1; class 0 keeps 0.
            setting("31", "-1", "object_manage", "create", "raw_material", "1", false, "raw_material|object_manage|create"),
            setting("32", "-1", "object_manage", "create", "", "0", false, "object_manage|create"),
            // BASEBEHAVIOR_READ: one row, two pairs; Material's rule 9 is not
            // there (logged, kept without it); tool has no "object_print"; the
            // later row of role 31 repeats the first and adds nothing.
            setting("31", "-1", "object_manage", "read", "raw_material", "1", true, "raw_material|object_manage|read"),
            setting("31", "-1", "object_print", "print", "raw_material", "1", true, "raw_material|object_print|print"),
            setting("32", "-1", "object_manage", "read", "raw_material", "9", false, "raw_material|object_manage|read"),
            setting("32", "-1", "object_print", "print", "raw_material", "9", false, "raw_material|object_print|print"),
            setting("32", "0", "object_manage", "read", "tool", "3", false, "tool|object_manage|read"),
            // SYSTEMBEHAVIOR_LOGIN becomes global, once per role.
            setting("31", "-1", "system", "login", "", "0", false, "system|login"),
            // A disabled setting per "support_rbac" class and role.
            setting("31", "0", none, none, "raw_material", "1", false, "raw_material||"),
            setting("32", "0", none, none, "raw_material", "1", false, "raw_material||"),
            setting("31", "0", none, none, "tool", "1", false, "tool||"),
            setting("32", "0", none, none, "tool", "1", false, "tool||"),
            // The defaults: global, every class with "object_print", the listed class.
            setting("31", "-1", "system", "logout", "", "0", false, "system|logout"),
            setting("32", "-1", "system", "logout", "", "0", false, "system|logout"),
            setting("31", "-1", "object_print", "print", "raw_material", "1", false, "raw_material|object_print|print"),
            setting("32", "-1", "object_print", "print", "raw_material", "1", false, "raw_material|object_print|print"),
            setting("31", "-1", "object_manage", "read", "tool", "1", false, "tool|object_manage|read"),
            setting("32", "-1", "object_manage", "read", "tool", "1", false, "tool|object_manage|read"),
        };
    }

    std::string RuleId()
    {
        return *Query("SELECT object_id FROM u_classexpindexset WHERE source_secu_class_id = 1700 "
                      "AND source_property_filter_index = 1")
                    .at(0)
                    .at(0);
    }
};

TEST_F(RolePermStrategyTest, SettingsFromTheSecuritySetsAndTheDefaultsOnceOnly)
{
    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    const Rows expected = Expected(RuleId());
    EXPECT_EQ(Settings(), expected);
    EXPECT_EQ(Key("system|login"), "ee9943bfbc791ee0f609f32f394e19cd9506e7deac36dd30f9498ec676182656");
    EXPECT_EQ(Key("raw_material||"), "114b8d76b808ff25623d45d88df86e7690dac6af949768f2e4921042c0564aa7");
    EXPECT_TRUE(Exists("u_actorbehasecuset"));
    EXPECT_EQ(Query("SELECT count(*) FROM u_actorbehasecuset"), (Rows{{"0"}}));

    // Misses are logged, not thrown.
    EXPECT_TRUE(log.Has("CUpgradeRolePerm::UpgradeRolePerms",
                        "property_filter_index not find.property_filter_index is 1700_9<hr=0xA4520002>"));
    EXPECT_TRUE(log.Has("CUpgradeBehaSecuSet::FindRoleInfo", "actorId midTable is not find.actorId is 12_345<hr=0xA4520002>"));
    EXPECT_TRUE(log.Has("CUpgradeRolePerm::SetRolePermInfoByBehaSecuSet",
                        "classId midTable is not find.classId is 1702<hr=0xA4520002>"));

    ASSERT_EQ(InvokePermission(), 200);
    EXPECT_EQ(Settings(), expected);
}

// A store the database refuses takes the step's marker with it; the next run
// completes.
TEST_F(RolePermStrategyTest, AFailedStoreLeavesNoMarkerAndNoSetting)
{
    db.Target().Exec("ALTER TABLE t_role_permission_setting ADD CONSTRAINT no_tools "
                     "CHECK (permission_item_class_name <> 'tool')");
    EXPECT_EQ(InvokePermission(), KELCode::DatabaseError);
    EXPECT_FALSE(Exists("u_actorbehasecuset"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_role_permission_setting"), (Rows{{"0"}}));

    db.Target().Exec("ALTER TABLE t_role_permission_setting DROP CONSTRAINT no_tools");
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(Settings(), Expected(RuleId()));
}

TEST_F(RolePermStrategyTest, WithoutSecuritySetsOnlyTheMarkerIsWritten)
{
    db.Legacy().Exec("DELETE FROM t_actorbehasecuset");
    ASSERT_EQ(InvokePermission(), 200);
    EXPECT_TRUE(Exists("u_actorbehasecuset"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_role_permission_setting"), (Rows{{"0"}}));
}

// No 2024 roles: the role step's class copy made no "U_role". The rules and
// the workflow permissions are moved, the role permissions wait without a
// done-marker and come once the roles are there.
TEST_F(RolePermStrategyTest, WithoutRolesTheRolePermissionsWaitAndTheRestIsMoved)
{
    db.Target().Exec("ALTER TABLE u_role RENAME TO roles_later");
    // The installation's rule and the five migrated; five workflow links.
    const Rows moved = {{"6", "5"}};
    const auto movedRows = [&] {
        return Query("SELECT (SELECT count(*) FROM t_class_permission_rule), "
                     "(SELECT count(*) FROM t_tbac_object_to_task_role)");
    };
    for (int run = 1; run <= 2; ++run) {
        SCOPED_TRACE(run);
        LogCapture log;
        std::string result;
        ASSERT_EQ(InvokePermission(&result), 200) << result;
        EXPECT_EQ(movedRows(), moved);
        EXPECT_EQ(Query("SELECT count(*) FROM t_role_permission_setting"), (Rows{{"0"}}));
        EXPECT_FALSE(Exists("u_actorbehasecuset"));
        std::vector<std::string> notes;
        for (const auto& r : log.Records())
            if (r.function == "CUpgradeBehaSecuSet::GetRoleMapping") notes.push_back(r.key + " " + r.text);
        EXPECT_EQ(notes, (std::vector<std::string>{"infomsg role midTable U_role is not exist, the role permissions "
                                                   "are skipped. fromClass:role"}));
        EXPECT_FALSE(log.HasPrefix("CUpgradeBehaSecuSet::FindRoleInfo", ""));
    }

    db.Target().Exec("ALTER TABLE roles_later RENAME TO u_role");
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(Settings(), Expected(RuleId()));
    EXPECT_TRUE(Exists("u_actorbehasecuset"));
    EXPECT_EQ(movedRows(), moved);
}

// A middle table the version's scripts make that is not there: logged where
// it is read, and the read itself, which the database refuses, ends the step.
TEST_F(RolePermStrategyTest, AMissingMiddleTableIsLoggedAndItsReadEndsTheStep)
{
    // Without 2024 rules the rule strategy reads no middle table.
    db.Legacy().Exec("DELETE FROM t_classexpindexset");
    struct Case {
        const char* table;
        const char* function;
        const char* text;
        const char* file;  // the source the record names
    };
    const Case cases[] = {
        {"u_classexpindexset", "CUpgradeRolePerm::GetPermissionRuleMapping",
         "class_permission_rule midTable is not exist!<hr=0xA4520002>", "UpgradeRolePerm.cpp"},
        {"u_class_mapping", "CUpgradeRolePerm::GetClassMapping", "CLASS_MAPPING midTable is not exist!<hr=0xA4520002>",
         "UpgradeRolePerm.cpp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.table);
        db.Target().Exec(std::string("ALTER TABLE ") + c.table + " RENAME TO later");
        LogCapture log;
        EXPECT_EQ(InvokePermission(), KELCode::DatabaseError);
        const auto records = log.WithKey("errormsg");
        const auto record = std::find_if(records.begin(), records.end(),
                                         [&](const testsupport::LogRecord& r) { return r.function == c.function; });
        ASSERT_NE(record, records.end());
        EXPECT_EQ(record->text, c.text);
        EXPECT_EQ(std::filesystem::path(record->file).filename(), c.file);
        EXPECT_FALSE(Exists("u_actorbehasecuset"));
        db.Target().Exec(std::string("ALTER TABLE later RENAME TO ") + c.table);
    }
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_TRUE(Exists("u_actorbehasecuset"));
}

class RolePermSourceClassTest : public RolePermStrategyTest {
protected:
    void SetUp() override
    {
        Install();
        const auto file = Version() / "client/client_config/meta_en-us/Class/ActorBehaSecuSet.xml";
        std::string text = testsupport::ReadFile(file);
        const std::string flag = R"(internalName="flag")";
        const auto at = text.find(flag);
        ASSERT_NE(at, std::string::npos);
        text.replace(at, flag.size(), R"(internalName="enabled")");
        testsupport::WriteFile(file, text);
        ASSERT_NO_FATAL_FAILURE(MapClasses());
    }
};

TEST_F(RolePermSourceClassTest, ASourceClassWithoutOneOfItsPropertiesEndsTheStep)
{
    LogCapture log;
    EXPECT_EQ(InvokePermission(), static_cast<int32_t>(0xA4C00055));
    EXPECT_TRUE(log.Has("CUpgradeBehaSecuSet::SetRolePermProperty",
                        "source properyt not exist.class:ActorBehaSecuSet property:flag<hr=0xA4C00055>"));
    EXPECT_FALSE(Exists("u_actorbehasecuset"));
    EXPECT_EQ(Query("SELECT count(*) FROM t_role_permission_setting"), (Rows{{"0"}}));
}

// The behaviour mapping file's sections: keys in upper case, the first of a
// key counting, and the JSON accessors' errors for entries of the wrong kind.
TEST(BehaviorMapping, SectionsAndTheirErrors)
{
    struct Case {
        const char* what;
        const char* section;
        CUpgradeRolePerm::BehaviorMapping mapping;
        std::string error;  // the text of 0xA4C00004, when it fails
    };
    const std::vector<Case> cases = {
        {"keys in upper case, the first of a key", R"({"Base": {"read": [{"behavior_internal_name": "b", )"
                                                   R"("internal_name": "r"}, {"behavior_internal_name": "c"}]},)"
                                                   R"("BASE": {"READ": [{"behavior_internal_name": "x", "internal_name": "y"}]}})",
         {{"BASE_READ", {{"b", "r"}, {"c", ""}}}}, ""},
        {"empty and null lists add nothing, null methods are passed over",
         R"({"Base": {"read": [], "write": null}, "Other": null})", {}, ""},
        {"methods that are no object", R"({"Base": ["read"]})", {}, "json member [Base] is not Object!"},
        {"pairs that are no list", R"({"Base": {"read": {"behavior_internal_name": "b"}}})", {},
         "json member [read] is not Array!"},
        {"a pair that is no object", R"({"Base": {"read": ["b"]}})", {}, "json member [read] is not Array Object!"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CJsonObject section;
        section.CreateFrom(c.section);
        CUpgradeRolePerm::BehaviorMapping mapping;
        std::string text;
        const int32_t code =
            testsupport::CodeOf([&] { CUpgradeRolePerm::GetBehaviorAndMethodMapping(section, mapping); }, &text);
        if (c.error.empty()) {
            EXPECT_EQ(code, 0);
            EXPECT_EQ(mapping, c.mapping);
        } else {
            EXPECT_EQ(code, static_cast<int32_t>(0xA4C00004));
            EXPECT_EQ(text, c.error);
        }
    }
}

}  // namespace
