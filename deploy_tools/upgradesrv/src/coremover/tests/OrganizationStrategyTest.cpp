// The organisation step through the strategy runner on the business fixture:
// the root "VORN PLM", the top departments "Sales" and "R&D", and "Lab" below
// "R&D".
#include "BusinessFixture.h"

namespace {

using testsupport::Row;
using testsupport::Rows;

class OrganizationStrategyTest : public coremovertest::BusinessFixture {
protected:
    int32_t Invoke() { return InvokeStep("UpgradeOrganization"); }
    Rows Links()
    {
        return Query("SELECT rolea_object_id, rolea_internal_name, roleb_object_id, roleb_internal_name, internal_name "
                     "FROM t_department_to_child ORDER BY 3, 1");
    }
};

TEST_F(OrganizationStrategyTest, DepartmentsWithoutAParentGoUnderTheRootOnce)
{
    struct Case {
        const char* label;
        const char* change;  // applied before the step, when given
        Rows links;
    };
    const Row lab{"1002", "department", "1003", "department", "department_to_child"};
    const Case cases[] = {
        {"the root and two top departments", nullptr,
         {{"1000", "department", "1001", "department", "department_to_child"},
          {"1000", "department", "1002", "department", "department_to_child"},
          lab}},
        // The lowest object id of the name is the root; neither root is a child.
        {"two departments bear the root's name",
         "INSERT INTO t_department (object_id, internal_name, name) VALUES (999, 'department', 'VORN PLM')",
         {{"999", "department", "1001", "department", "department_to_child"},
          {"999", "department", "1002", "department", "department_to_child"},
          lab}},
        // Nothing to link to: the step ends normally with nothing written.
        {"no root", "UPDATE t_department SET name = 'Head office' WHERE name = 'VORN PLM'", {lab}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        db.Target().Exec("DELETE FROM t_department_to_child WHERE object_id <> 800");
        if (c.change) db.Target().Exec(c.change);
        ASSERT_EQ(Invoke(), 200);
        EXPECT_EQ(Links(), c.links);
        // A second run finds every department linked already.
        const Rows all = Query("SELECT * FROM t_department_to_child ORDER BY 1");
        ASSERT_EQ(Invoke(), 200);
        EXPECT_EQ(Query("SELECT * FROM t_department_to_child ORDER BY 1"), all);
    }
}

}  // namespace
