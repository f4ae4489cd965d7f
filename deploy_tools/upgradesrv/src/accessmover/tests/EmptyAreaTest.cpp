// The permission step on an installation that used none of its areas: every
// 2024 table is there and empty, so the class copies of the earlier steps made
// no middle table for them (RolePermStrategyTest has an installation without
// roles alone).
#include "AccessFixture.h"

#include "kel/log.h"

#include <map>

namespace {

using testsupport::LogCapture;
using testsupport::Rows;

class PermissionEmptyAreaTest : public accessmovertest::AccessFixture {
protected:
    // Each table of the new database with its row count and a digest of its rows.
    std::map<std::string, std::string> Contents() { return db.Target().TableDigests(); }
    static std::vector<std::string> Info(const LogCapture& log)
    {
        std::vector<std::string> texts;
        for (const auto& r : log.WithKey("infomsg")) texts.push_back(r.function + ": " + r.text);
        return texts;
    }
};

// Every 2024 table of the step empty, and no middle table the class copies
// would have made: each strategy says what it passed over and nothing changes
// but the role step's marker, on the second run nothing at all.
TEST_F(PermissionEmptyAreaTest, OnAnAllEmptyInstallationNothingIsWrittenTwice)
{
    for (const char* table : {"t_classexpindexset", "t_actorbehasecuset", "t_wfprocessins", "t_wfactivityinst",
                              "t_wfworkitem"})
        db.Legacy().Exec(std::string("DELETE FROM ") + table);
    db.Target().Exec("DROP TABLE u_role; DELETE FROM u_wfprocessinst; DELETE FROM u_wfactivityinst; "
                     "DELETE FROM u_wfworkitem");
    const auto before = Contents();

    LogCapture log;
    std::string result;
    ASSERT_EQ(InvokePermission(&result), 200) << result;
    EXPECT_EQ(Info(log),
              (std::vector<std::string>{
                  "CUpgradeClsPermRuleStrategy2024::Invoke: table T_CLASSEXPINDEXSET is empty, skipped. "
                  "fromClass:ClassExpIndexSet",
                  "CUpgradeRolePerm::UpgradeRolePerms: table T_ACTORBEHASECUSET is empty, skipped. "
                  "fromClass:ActorBehaSecuSet",
                  "CUpgradeWorkflowPermissionHelper2024::UpgradeWorkflowPermission: table U_WFProcessInst is empty, "
                  "skipped. fromClass:WFProcessInst"}));
    EXPECT_TRUE(log.WithKey("errormsg").empty());
    auto after = Contents();
    // An empty source still marks the role permissions done.
    EXPECT_EQ(after["u_actorbehasecuset"], "0 ");
    after.erase("u_actorbehasecuset");
    EXPECT_EQ(after, before);

    ASSERT_EQ(InvokePermission(&result), 200) << result;
    after = Contents();
    after.erase("u_actorbehasecuset");
    EXPECT_EQ(after, before);
}

}  // namespace
