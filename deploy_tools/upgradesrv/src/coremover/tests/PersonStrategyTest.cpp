// The person step end to end through the strategy runner, on the business
// fixture's installation: the new platform's three built-in logins and a
// person whose id a 2024 person takes over; in 2024 the three built-ins, a
// recycled, a locked and an unlocked state-0 person, "MES", "System
// Background User", an administrator and ordinary persons in and outside the
// organisations.
#include "BusinessFixture.h"

#include "UpgradePersonStrategy2024.h"

#include "kel/exception.h"
#include "kel/log.h"

#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class PersonStrategyTest : public coremovertest::BusinessFixture {
protected:
    int32_t Invoke(std::string* text = nullptr) { return InvokeStep("UpgradePerson", text); }

    Rows Persons()
    {
        return Query("SELECT object_id, login_name, name, person_type, person_state, admin_flag FROM plm_person "
                     "ORDER BY 1");
    }
    Rows Members()
    {
        return Query("SELECT rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, internal_name "
                     "FROM t_person_set_to_member ORDER BY 3");
    }

    // Every table the step may write.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"plm_person", "t_person_extended_data", "t_person_set_to_member", "t_person_to_role"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1");
        tables["middle tables"] = Query("SELECT tablename FROM pg_tables WHERE tablename LIKE 'u\\_%' ORDER BY 1");
        return tables;
    }

    void WriteMapping(const std::string& text)
    {
        testsupport::WriteFile(Version() / "basedata/class/person.json", text);
    }
};

TEST_F(PersonStrategyTest, PersonsArriveFittedToTheNewPlatformAndASecondRunChangesNothing)
{
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");

    // The new platform's built-ins keep their rows, SystemAdmin too; the 2024
    // built-ins (10 to 12) are gone. Recycled (21) and locked (22) persons are
    // disabled, a state-0 person without a lock (23) is not.
    EXPECT_EQ(Persons(),
              (Rows{{"1", "SystemAdmin", "System administrator", "system", "active", "-1"},
                    {"2", "SecAdmin", "Security administrator", "system", "active", "-1"},
                    {"3", "Auditor", "Auditor", "system", "active", "-1"},
                    {"20", "alice", "Alice", "user", "active", "0"},
                    {"21", "bob", "Bob", "user", "disabled", "0"},
                    {"22", "carol", "Carol", "user", "disabled", "0"},
                    {"23", "dave", "Dave", "user", "active", "0"},
                    {"24", "mes", "MES", "third_party", "active", "0"},
                    {"25", "sysbg", "System Background User", "system", "disabled", "0"},
                    {"26", "root", "Root", "user", "active", "1"},
                    {"27", "erin", "Erin", "user", "active", "0"},
                    {"30", "keeper", "Keeper", "user", "active", "0"},
                    {"9007199254740991", std::nullopt, "upgrade", "system", std::nullopt, std::nullopt}}));
    // The person that had id 20 went with its extended data, membership and
    // role; person 30 keeps its own.
    EXPECT_EQ(Query("SELECT object_id, phone FROM t_person_extended_data ORDER BY 1"), (Rows{{"30", "555-30"}}));
    EXPECT_EQ(Query("SELECT object_id, rolea_object_id FROM t_person_to_role ORDER BY 1"), (Rows{{"902", "30"}}));
    // The ordinary persons of no organisation joined the root department; the
    // administrator and the technical persons did not.
    EXPECT_EQ(Members(), (Rows{{"1000", "department", "20", "person", "person_set_to_member"},
                               {"1000", "department", "27", "person", "person_set_to_member"},
                               {"1001", "department", "30", "person", "person_set_to_member"}}));
    EXPECT_EQ(Query("SELECT min(object_id), max(object_id) FROM t_person_set_to_member WHERE rolea_object_id = 1000"),
              (Rows{{"6000", "6001"}}));
    EXPECT_EQ(Query("SELECT count(*) FROM u_person"), (Rows{{"11"}}));

    const auto before = Tables();
    LogCapture log;
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
    EXPECT_TRUE(log.WithKey("errormsg").empty());
}

// Persons to link and no root department: the step fails with a record
// naming it, and nothing of it stays (the copy neither).
TEST_F(PersonStrategyTest, WithoutTheRootDepartmentTheStepFailsAndCommitsNothing)
{
    db.Target().Exec("DELETE FROM t_department WHERE name = 'VORN PLM'");
    const auto before = Tables();
    LogCapture log;
    EXPECT_EQ(Invoke(), KELCode::NotFound);
    EXPECT_TRUE(log.Has("CUpgradePersonStrategy2024::Invoke",
                        "root department<VORN PLM> not exist, the persons of no organization cannot be linked to it" +
                            KELHrText(KELCode::NotFound)));
    EXPECT_EQ(Tables(), before);

    db.Target().Exec(
        "INSERT INTO t_department (object_id, internal_name, name) VALUES (1000, 'department', 'VORN PLM')");
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Query("SELECT count(*) FROM u_person"), (Rows{{"11"}}));
}

TEST_F(PersonStrategyTest, AMissingMappingFileFailsBeforeAnyDatabaseWork)
{
    std::filesystem::remove(Version() / "basedata/class/person.json");
    const auto before = Tables();
    LogCapture log;
    EXPECT_EQ(Invoke(), CoreMoverCode::PersonClassFileNotExist);
    EXPECT_TRUE(log.Has("CUpgradePersonStrategy2024::Invoke",
                        "person class file not exist.filepath:" + VersionFile("basedata/class/person.json") +
                            "<hr=0xA4C00048>"));
    EXPECT_EQ(Tables(), before);
}

// The same-id clean-up runs only with kept ids and "ignore_same_id".
TEST_F(PersonStrategyTest, NewPersonsKeepTheirIdsUnlessTheMappingLetsThe2024OnesTakeThemOver)
{
    struct Case {
        const char* label;
        const char* flags;  // in place of the fixture's id members
        int32_t code;
    };
    const Case cases[] = {
        // Alice and the new person 20 both want id 20: the copy is refused and
        // nothing of the step stays.
        {"kept ids, same ids not taken over", R"("keep_id": true,)", KELCode::DatabaseError},
        // "ignore_same_id" counts only with kept ids.
        {"drawn ids", R"("keep_id": false, "ignore_same_id": true,)", 200},
    };
    const std::string original = testsupport::ReadFile(Version() / "basedata/class/person.json");
    const std::string flags = "\"keep_id\": true,\n  \"ignore_same_id\": true,";
    ASSERT_NE(original.find(flags), std::string::npos);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        std::string mapping = original;
        WriteMapping(mapping.replace(original.find(flags), flags.size(), c.flags));
        EXPECT_EQ(Invoke(), c.code);
        EXPECT_EQ(Query("SELECT p.login_name, (SELECT count(*) FROM t_person_extended_data e WHERE e.object_id = 20), "
                        "(SELECT count(*) FROM t_person_to_role r WHERE r.rolea_object_id = 20) "
                        "FROM plm_person p WHERE p.object_id = 20"),
                  (Rows{{"demo", "1", "1"}}));
    }
    // Alice arrived under a drawn id, a member of the root department.
    EXPECT_EQ(Query("SELECT count(*) FROM plm_person p "
                    "JOIN t_person_set_to_member s ON s.roleb_object_id = p.object_id "
                    "WHERE p.login_name = 'alice' AND s.rolea_object_id = 1000 AND p.object_id BETWEEN 100 AND 199"),
              (Rows{{"1"}}));
}

// A 2024 ordinary person with the id of the new SystemAdmin: the login keeps
// its row, extended data, role and membership; the 2024 person arrives under
// an id drawn from the person sequence, recorded in the middle table, and
// joins the root department like the others of no organisation.
TEST_F(PersonStrategyTest, ABuiltInLoginKeepsItsIdAndA2024PersonHoldingItGetsANewOne)
{
    db.Target().Exec(
        "INSERT INTO t_person_extended_data (object_id, internal_name, phone) VALUES (1, 'person_extended_data', "
        "'555-01');"
        "INSERT INTO t_person_to_role (object_id, internal_name, rolea_object_id, rolea_internal_name, "
        "roleb_object_id, roleb_internal_name) VALUES (904, 'person_to_role', 1, 'person', 50, 'role');"
        "INSERT INTO t_person_set_to_member (object_id, internal_name, rolea_object_id, rolea_internal_name, "
        "roleb_object_id, roleb_internal_name) VALUES (905, 'person_set_to_member', 1001, 'department', 1, 'person')");
    db.Legacy().Exec("INSERT INTO t_person VALUES (1, 1200, 'zoe', 'Zoe', 0, 0, 1, 0)");

    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Query("SELECT login_name, name, admin_flag FROM plm_person WHERE object_id = 1"),
              (Rows{{"SystemAdmin", "System administrator", "-1"}}));
    EXPECT_EQ(Query("SELECT phone FROM t_person_extended_data WHERE object_id = 1"), (Rows{{"555-01"}}));
    EXPECT_EQ(Query("SELECT object_id FROM t_person_to_role WHERE rolea_object_id = 1"), (Rows{{"904"}}));
    EXPECT_EQ(Query("SELECT object_id FROM t_person_set_to_member WHERE roleb_object_id = 1"), (Rows{{"905"}}));

    // Zoe's id is drawn (ids from 100 here); alice (20) still takes over the
    // demo person's id.
    const Rows zoe = Query("SELECT object_id FROM u_person WHERE source_object_id = 1");
    ASSERT_EQ(zoe.size(), 1u);
    const std::string zoeId = *zoe[0][0];
    EXPECT_GE(std::stoll(zoeId), 100);
    EXPECT_EQ(Query("SELECT p.object_id, p.name, m.source_object_id FROM plm_person p "
                    "JOIN u_person m ON m.object_id = p.object_id WHERE p.login_name IN ('zoe', 'alice') ORDER BY 1"),
              (Rows{{"20", "Alice", "20"}, {zoeId, "Zoe", "1"}}));
    EXPECT_EQ(Query("SELECT rolea_object_id FROM t_person_set_to_member WHERE roleb_object_id = " + zoeId),
              (Rows{{"1000"}}));
    std::vector<std::string> info;
    for (const auto& r : log.WithKey("infomsg"))
        if (r.function == "CUpgradePersonStrategy2024::Invoke") info.push_back(r.text);
    EXPECT_EQ(info, (std::vector<std::string>{"2024 person [object_id:1] has the id of the built-in login "
                                              "[SystemAdmin], which stays; the person is migrated as [object_id:" +
                                              zoeId + "]"}));

    const auto before = Tables();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
}

}  // namespace
