// The base-data step (persons, then the base-data folders, then the
// organisation) through the strategy runner on the business fixture, on an
// installation that left an area unused: its 2024 tables exist but hold no
// row. The step completes, moves the other areas, says what it passed over,
// and a later run moves the area once its rows are there.
#include "BusinessFixture.h"

#include "kel/log.h"

#include <map>
#include <utility>
#include <vector>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;
using Records = std::vector<std::pair<std::string, std::string>>;

const char* const kClass = "CUpgradeDataMgr2024::UpgradeClass";
const char* const kLink = "CUpgradeDataMgr2024::UpgradeLink";

class BaseDataStepTest : public coremovertest::BusinessFixture {
protected:
    int32_t Invoke(std::string* text = nullptr) { return InvokeStep("UpgradeBaseData", text); }

    // Empties 2024 tables, keeping their rows aside for Refill.
    void Empty(std::initializer_list<const char*> tables)
    {
        for (const char* table : tables)
            db.Legacy().Exec(std::string("CREATE TABLE ") + table + "_away AS SELECT * FROM " + table +
                             "; DELETE FROM " + table);
    }
    void Refill(std::initializer_list<const char*> tables)
    {
        for (const char* table : tables)
            db.Legacy().Exec(std::string("INSERT INTO ") + table + " SELECT * FROM " + table + "_away");
    }

    Rows Departments() { return Query("SELECT object_id, name FROM t_department ORDER BY 1"); }
    Rows Roles() { return Query("SELECT object_id, name FROM t_role ORDER BY 1"); }
    // Parent and child of each department link.
    Rows DepartmentLinks()
    {
        return Query("SELECT rolea_object_id, roleb_object_id FROM t_department_to_child ORDER BY 2, 1");
    }
    // Department and person of each membership.
    Rows Members()
    {
        return Query("SELECT rolea_object_id, roleb_object_id FROM t_person_set_to_member ORDER BY 2, 1");
    }

    // Every table the step may write, and the middle tables there are.
    std::map<std::string, Rows> Tables()
    {
        std::map<std::string, Rows> tables;
        for (const char* table : {"plm_person", "t_person_extended_data", "t_person_set_to_member", "t_person_to_role",
                                  "t_department", "t_department_to_child", "t_role"})
            tables[table] = Query(std::string("SELECT * FROM ") + table + " ORDER BY 1");
        tables["middle tables"] = Query("SELECT tablename FROM pg_tables WHERE tablename LIKE 'u\\_%' ORDER BY 1");
        return tables;
    }

    // The departments, roles and department links of a complete run: the
    // 2024 organisations keep their ids, Support stays below Service, every
    // other top department goes under the root (1000).
    void ExpectOrganisationsMoved()
    {
        EXPECT_EQ(Departments(), (Rows{{"500", "Service"},
                                       {"501", "Quality"},
                                       {"502", "Support"},
                                       {"1000", "VORN PLM"},
                                       {"1001", "Sales"},
                                       {"1002", "R&D"},
                                       {"1003", "Lab"}}));
        EXPECT_EQ(DepartmentLinks(), (Rows{{"1000", "500"},
                                           {"1000", "501"},
                                           {"500", "502"},
                                           {"1000", "1001"},
                                           {"1000", "1002"},
                                           {"1002", "1003"}}));
    }
    const Rows roles{{"50", "designer"}, {"60", "reviewer"}, {"61", "approver"}};
};

// Before the mend the person strategy's state update joined the missing
// U_person and failed the step: no department or role was moved.
TEST_F(BaseDataStepTest, WithoutPersonsDepartmentsAndRolesMoveAndALaterRunMovesThePersons)
{
    Empty({"t_person", "t_organizationperson"});
    const Rows persons = Query("SELECT * FROM plm_person ORDER BY 1");
    const Rows members = Members();
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    ExpectOrganisationsMoved();
    EXPECT_EQ(Roles(), roles);
    // No person written or changed, none linked.
    EXPECT_EQ(Query("SELECT * FROM plm_person ORDER BY 1"), persons);
    EXPECT_EQ(Members(), members);
    EXPECT_FALSE(Exists("u_person"));
    EXPECT_FALSE(Exists("u_organizationperson"));
    const std::string empty = "table T_PERSON is empty, skipped. fromClass:Person";
    EXPECT_EQ(log.Infos(),
              (Records{{kClass, empty},
                       {"CUpgradePersonStrategy2024::Invoke",
                        "person midTable U_person is not exist, the persons' states and organization links are "
                        "skipped. fromTable:" +
                            db.LegacyUser() + ".t_person"},
                       {kClass, empty},
                       {kLink, "table T_ORGANIZATIONPERSON is empty, skipped. fromLink:OrganizationPerson"}}));
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    // Again with no person: nothing changes.
    auto before = Tables();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);

    // The persons arrive: the ordinary ones of no organisation (alice, erin)
    // join the root, the others their 2024 organisations; alice took over
    // the id of the new person 20, whose membership (900) went with it.
    Refill({"t_person", "t_organizationperson"});
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(Query("SELECT count(*) FROM u_person"), (Rows{{"11"}}));
    EXPECT_EQ(Query("SELECT object_id, person_state FROM plm_person WHERE object_id BETWEEN 20 AND 23 ORDER BY 1"),
              (Rows{{"20", "active"}, {"21", "disabled"}, {"22", "disabled"}, {"23", "active"}}));
    EXPECT_EQ(Members(),
              (Rows{{"1000", "20"}, {"500", "21"}, {"500", "22"}, {"501", "23"}, {"1000", "27"}, {"1001", "30"}}));
    ExpectOrganisationsMoved();
    EXPECT_EQ(Roles(), roles);

    before = Tables();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
}

TEST_F(BaseDataStepTest, WithoutOrganisationsPersonsJoinTheRootAndALaterRunMovesTheOrganisations)
{
    Empty({"t_organization", "t_organizationchild", "t_organizationperson"});
    const Rows departments = Departments();
    LogCapture log;
    std::string result;
    ASSERT_EQ(Invoke(&result), 200) << result;
    EXPECT_EQ(result, "{}");
    EXPECT_EQ(Query("SELECT count(*) FROM u_person"), (Rows{{"11"}}));
    // Every ordinary person is of no organisation now.
    EXPECT_EQ(Members(), (Rows{{"1000", "20"}, {"1000", "21"}, {"1000", "22"}, {"1000", "23"}, {"1000", "27"},
                               {"1001", "30"}}));
    EXPECT_EQ(Roles(), roles);
    EXPECT_EQ(Departments(), departments);
    EXPECT_EQ(DepartmentLinks(), (Rows{{"1000", "1001"}, {"1000", "1002"}, {"1002", "1003"}}));
    EXPECT_FALSE(Exists("u_organization"));
    EXPECT_EQ(log.Infos(),
              (Records{{kClass, "table T_ORGANIZATION is empty, skipped. fromClass:Organization"},
                       {kLink, "table T_ORGANIZATIONCHILD is empty, skipped. fromLink:OrganizationChild"},
                       {kLink, "table T_ORGANIZATIONPERSON is empty, skipped. fromLink:OrganizationPerson"}}));
    EXPECT_TRUE(log.WithKey("errormsg").empty());

    // The organisations arrive: they are moved with their hierarchy and
    // members; the persons, done before, stay as they are.
    Refill({"t_organization", "t_organizationchild", "t_organizationperson"});
    ASSERT_EQ(Invoke(&result), 200) << result;
    ExpectOrganisationsMoved();
    EXPECT_EQ(Members(), (Rows{{"1000", "20"},
                               {"500", "21"},
                               {"1000", "21"},
                               {"500", "22"},
                               {"1000", "22"},
                               {"501", "23"},
                               {"1000", "23"},
                               {"1000", "27"},
                               {"1001", "30"}}));

    const auto before = Tables();
    ASSERT_EQ(Invoke(), 200);
    EXPECT_EQ(Tables(), before);
}

}  // namespace
